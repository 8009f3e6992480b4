#!/usr/bin/env bash
# Takes the README's screenshot of Tillbell.exe under Wine (after scripts/build_windows.sh):
# on a virtual X server, against the virtual printer, "Abrir Gaveta" is clicked and the
# screen with the main window and the warning is grabbed into docs/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
source "$root/scripts/lib/windows_screens.sh"
tool=
trap 'if [ -n "$tool" ]; then kill "$tool" 2>/dev/null || true; fi; kill "$XSERVER_PID" 2>/dev/null || true' EXIT
start_virtual_display

"$root/windows/wine_prefix.sh" "$build/windows/wineprefix"
# The drawer stays open long enough for the grab.
OSTREL_VP_DRAWER_CLOSE_MS=8000 "$root/scripts/tillbell_windows.sh" >/dev/null 2>&1 &
tool=$!
main=$(find_window '^Teste de gaveta$')
xdotool windowmove "$main" 40 30
sleep 1
# The button's centre: 30 + 264 / 2 across, 16 + 161 / 2 down in the client area.
xdotool mousemove --window "$main" 162 96 click 1
find_window '^F_Warning$' >/dev/null
sleep 0.5
grab "$root/docs/drawer-tester-windows.png"
