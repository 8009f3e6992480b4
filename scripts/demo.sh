#!/usr/bin/env bash
# The demonstration: starts the virtual MTX-R410 on loopback, prints the example receipt
# (with the PNG logo examples/logo.png) through the SDK over TCP, stops the printer and
# shows where the rendered receipt is.
# Run as root on a fresh Debian 12 (setup installs the packages); later runs need no root.
set -euo pipefail
source "$(dirname "$0")/lib/demo.sh"

build_demo mtx_virtual_printer receipt_demo

log="$build/printer.log"
trap stop_virtual_printer EXIT
start_virtual_printer "$build/output" "$log"

step "Printing the demo receipt through the SDK over TCP (examples/receipt_demo)"
"$build/examples/receipt_demo" "$PRINTER_ADDRESS" "$root/examples/logo.png"

stop_virtual_printer
trap - EXIT

receipt="$(sed -n 's/^receipt: //p' "$log" | tail -n 1)"
if [ -z "$receipt" ]; then
  echo "demo: the printer rendered no receipt (log: $log)" >&2
  exit 1
fi
case "$receipt" in /*) ;; *) receipt="$(cd "$(dirname "$receipt")" && pwd)/$(basename "$receipt")" ;; esac
echo "Rendered receipt: $receipt"
