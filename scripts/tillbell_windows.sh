#!/usr/bin/env bash
# Runs Tillbell.exe under Wine against the virtual printer on loopback, on the X display
# at hand (after scripts/build_windows.sh). The printer's drawer closes 3 s after a pulse;
# the printer runs until Tillbell closes.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
"$root/windows/wine_prefix.sh" "$build/windows/wineprefix"
export OSTREL_VP_DRAWER_CLOSE_MS=3000
# The launcher picks a free address, and the program's command line names it.
exec "$root/tests/windows/with_virtual_printer.sh" "$build/windows/wineprefix" \
  "$build/native/virtual_printer/mtx_virtual_printer" \
  bash -c 'exec "$0" "$1" --printer "net:$OSTREL_VP_HOST"' "$build/windows/wine_run.sh" "$build/windows/bin/Tillbell.exe"
