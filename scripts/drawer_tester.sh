#!/usr/bin/env bash
# Starts the virtual MTX-R410 on loopback and the cash drawer tester connected to it over
# TCP; closing the tester stops the printer. Needs a desktop session (DISPLAY). Extra
# arguments go to the virtual printer, e.g. "--drawer-close-ms 0 --control-socket PATH"
# keeps its drawer open until a "drawer close" line arrives on that socket.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/demo"
source "$root/scripts/lib/virtual_printer.sh"

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target mtx_virtual_printer Tillbell >/dev/null

trap stop_virtual_printer EXIT
start_virtual_printer "$build/virtual_printer/mtx_virtual_printer" "$build/output" "$build/printer.log" "$@"
echo "Virtual printer on $PRINTER_ADDRESS:9100; its drawer closes by itself 3 s after a pulse."
"$build/drawer_tester/Tillbell" --printer "net:$PRINTER_ADDRESS"
