#!/usr/bin/env bash
# Starts the virtual MTX-R410 on loopback and the cash drawer tester connected to it over
# TCP; closing the tester stops the printer. Needs a desktop session (DISPLAY). Extra
# arguments go to the virtual printer, e.g. "--drawer-close-ms 0 --control-socket PATH"
# keeps its drawer open until a "drawer close" line arrives on that socket.
set -euo pipefail
source "$(dirname "$0")/lib/demo.sh"

build_demo mtx_virtual_printer Tillbell

trap stop_virtual_printer EXIT
start_virtual_printer "$build/output" "$build/printer.log" "$@"
echo "Virtual printer on $PRINTER_ADDRESS:9100; its drawer closes by itself 3 s after a pulse."
"$build/drawer_tester/Tillbell" --printer "net:$PRINTER_ADDRESS"
