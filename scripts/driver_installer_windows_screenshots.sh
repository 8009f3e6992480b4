#!/usr/bin/env bash
# Takes the screenshots of Varaset.exe under Wine (after scripts/build_windows.sh, or with
# another Windows build tree as the first argument): on a virtual X server, in a copy of
# the tree's Wine prefix whose System32 holds the tests' stand-in tools, "Eu Aceito" is
# clicked and the window grabbed (docs/driver-installer-windows.png); then "Instalar" is
# clicked with the stand-in driver store tool failing (the error dialog, -error.png) and
# again with it succeeding (the success dialog, -done.png).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$root/build/windows}"
source "$root/scripts/lib/windows_screens.sh"
work=$(mktemp -d)
tool=
trap 'kill "$tool" 2>/dev/null || true; WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true;
      kill "$XSERVER_PID" 2>/dev/null || true; rm -rf "$work"' EXIT
start_virtual_display

"$root/windows/wine_prefix.sh" "$build/wineprefix"
mkdir -p "$work/app/Driver" "$work/record"
cp "$build/bin/Varaset.exe" "$work/app/"
cp "$build/bin/Driver/"* "$work/app/Driver/"
echo 5 >"$work/record/pnputil.exe.exit"
export VARASET_STAND_IN="Z:${work//\//\\}\\record"
"$root/tests/windows/driver_installer/in_scratch_prefix.sh" "$build/wineprefix" "$(command -v wine)" \
  "$build/bin/varaset_stand_in_tool.exe" -- "$work/app/Varaset.exe" >"$work/varaset.log" 2>&1 &
tool=$!

# A window of the program, or its log when it never showed.
wait_for() {
  find_window "$1" || { cat "$work/varaset.log" >&2; exit 1; }
}

main=$(wait_for '^Instalador  - Driver MTX-R410$')
# Wine draws the frame itself without a window manager: the client area starts 3 pixels
# in and 22 down (border and caption). The box as driver_installer/window_description.h places it.
click() { xdotool mousemove --window "$main" $(($1 + 3)) $(($2 + 22)) click 1; }
click 180 358
grab "$root/docs/driver-installer-windows.png"
click 493 421
dialog=$(wait_for '^Erro na Instala')
grab "$root/docs/driver-installer-windows-error.png" "$dialog"
xdotool key Return
echo 0 >"$work/record/pnputil.exe.exit"
sleep 1
click 493 421
dialog=$(wait_for '^Instala.*Conclu')
grab "$root/docs/driver-installer-windows-done.png" "$dialog"
xdotool key Return
wait "$tool" || true
tool=
