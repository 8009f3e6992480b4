#!/usr/bin/env bash
# Takes the README's screenshots of Olvane.exe under Wine (after scripts/build_windows.sh):
# on a virtual X server, against the virtual printer with its web page, the main window
# connected over the network (docs/configurator-windows.png), then the network dialog
# after "Lêr Parâmetros" read the printer's page (docs/configurator-windows-network.png).
# OSTREL_WINDOWS_BUILD names another Windows build tree (default build/windows).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
windows="${OSTREL_WINDOWS_BUILD:-$build/windows}"
source "$root/scripts/lib/windows_screens.sh"
tool=
trap 'if [ -n "$tool" ]; then kill "$tool" 2>/dev/null || true; fi; kill "$XSERVER_PID" 2>/dev/null || true' EXIT
start_virtual_display

# Clicks at a point of a window's client area: Wine draws the frame itself, inside the X
# window, so the client area starts after the border and the caption.
click_client() {
  local window=$1 client_width=$2 client_height=$3 x=$4 y=$5
  eval "$(xdotool getwindowgeometry --shell "$window")"
  local border=$(((WIDTH - client_width) / 2))
  local top=$((HEIGHT - client_height - border))
  xdotool mousemove --window "$window" $((border + x)) $((top + y)) click 1
}

"$root/windows/wine_prefix.sh" "$windows/wineprefix"
# A server still ending from an earlier run refuses new programs: let it end first.
WINEPREFIX="$(cd "$windows/wineprefix" && pwd)" wineserver -w
# The launcher picks a free address for the printer and its web page; the program's
# command line names the first, and the address typed into the dialog the second.
address_file=$(mktemp)
"$root/tests/windows/with_virtual_printer.sh" "$windows/wineprefix" \
  "$build/native/virtual_printer/mtx_virtual_printer" \
  bash -c 'echo "$OSTREL_VP_WEB" >"$2"; exec "$0" "$1" --printer "net:$OSTREL_VP_HOST"' \
  "$windows/wine_run.sh" "$windows/bin/Olvane.exe" "$address_file" >/dev/null 2>&1 &
tool=$!

main=$(find_window '^Olvane - MTX-R410')
sleep 2
grab "$root/docs/configurator-windows.png"

# "Parâmetros de Rede" (271 + 254 / 2 across, 640 + 48 / 2 down), then Enter for "Sim".
click_client "$main" 533 696 398 664
sleep 1
xdotool key Return
dialog=$(find_window '^Par.*metros de Rede MTX-R410$')
sleep 0.5
# The address edit (114 + 118 / 2, 8 + 25 / 2), then "Lêr Parâmetros" (238 + 102 / 2, 7 + 27 / 2).
click_client "$dialog" 348 239 173 20
xdotool type --delay 20 "$(cat "$address_file")"
click_client "$dialog" 348 239 289 20
sleep 2
grab "$root/docs/configurator-windows-network.png" "$dialog"
rm -f "$address_file"
