#!/usr/bin/env bash
# Installs the MTX-R410's CUPS driver on this machine and adds its queue for the virtual
# printer on loopback (Varaset --unattended --network), then prints a PDF to it with lp
# and shows where the rendered receipt is. Run as root: the driver goes into the system's
# CUPS folders. Starts cupsd when none is running (a container has no init to do it).
# Argument: the PDF to print (default: CUPS's test page).
set -euo pipefail
source "$(dirname "$0")/lib/demo.sh"

if [ "$(id -u)" -ne 0 ]; then
  echo "driver_installer.sh: run as root, the driver is installed into the system's CUPS folders" >&2
  exit 1
fi
pdf="${1:-/usr/share/cups/data/default-testpage.pdf}"

build_demo mtx_virtual_printer Varaset

scheduler_running() { lpstat -r 2>/dev/null | grep -q 'is running'; }
if ! scheduler_running; then
  echo "Starting cupsd"
  cupsd
  for _ in $(seq 100); do
    scheduler_running && break
    sleep 0.1
  done
fi

trap stop_virtual_printer EXIT
start_virtual_printer "$build/output" "$build/printer.log"
echo "Virtual printer on $PRINTER_ADDRESS:9100"

"$build/driver_installer/Varaset" --unattended --network "$PRINTER_ADDRESS"
lpstat -v Vorn_Printer_MTX-R410

pages_before=$(grep -c '^receipt:' "$build/printer.log" || true)
lp -d Vorn_Printer_MTX-R410 -o fit-to-page "$pdf"
for _ in $(seq 1200); do
  if [ "$(grep -c '^receipt:' "$build/printer.log" || true)" -gt "$pages_before" ]; then
    echo "Rendered receipt: $(grep '^receipt:' "$build/printer.log" | tail -n 1 | cut -d' ' -f2-)"
    exit 0
  fi
  sleep 0.1
done
echo "no receipt within 120 s; CUPS's log: /var/log/cups/error_log" >&2
exit 1
