#!/usr/bin/env bash
# Starts the virtual MTX-R410 on loopback, with its web page, and the configurator
# connected to it over TCP; closing the configurator stops the printer. Needs a desktop
# session (DISPLAY). Extra arguments go to the virtual printer.
set -euo pipefail
source "$(dirname "$0")/lib/demo.sh"

build_demo mtx_virtual_printer Olvane

trap stop_virtual_printer EXIT
start_virtual_printer "$build/output" "$build/printer.log" --http-port 8080 "$@"
echo "Virtual printer on $PRINTER_ADDRESS:9100; its web page on http://$PRINTER_ADDRESS:8080/"
echo "In \"Parâmetros de Rede\", type $PRINTER_ADDRESS:8080 as the printer's IP."
"$build/configurator/Olvane" --printer "net:$PRINTER_ADDRESS"
