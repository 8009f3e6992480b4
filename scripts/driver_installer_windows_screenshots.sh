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
display=":$((240 + RANDOM % 50))"
work=$(mktemp -d)
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
tool=
trap 'kill "$tool" 2>/dev/null || true; WINEPREFIX=$work/prefix wineserver -k 2>/dev/null || true;
      kill "$xserver" 2>/dev/null || true; rm -rf "$work"' EXIT
export DISPLAY="$display"
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.05
done

"$root/windows/wine_prefix.sh" "$build/wineprefix"
mkdir -p "$work/app/Driver" "$work/record"
cp "$build/bin/Varaset.exe" "$work/app/"
cp "$build/bin/Driver/"* "$work/app/Driver/"
echo 5 >"$work/record/pnputil.exe.exit"
export VARASET_STAND_IN="Z:${work//\//\\}\\record"
"$root/tests/windows/driver_installer/in_scratch_prefix.sh" "$build/wineprefix" "$(command -v wine)" \
  "$build/bin/varaset_stand_in_tool.exe" -- "$work/app/Varaset.exe" >"$work/varaset.log" 2>&1 &
tool=$!

wait_for() {
  for _ in $(seq 200); do
    found=$(xdotool search --onlyvisible --name "$1" 2>/dev/null | head -1) || true
    [ -n "$found" ] && { echo "$found"; return 0; }
    sleep 0.1
  done
  echo "no window \"$1\"" >&2
  cat "$work/varaset.log" >&2
  exit 1
}
# The screen; a dialog given as the second argument is grabbed on its own and pasted at its
# place: Xvfb keeps what lies under Wine's dialogs (save-under) and the screen shows that.
grab() {
  sleep 1
  xwd -silent -root | xwdtopnm 2>/dev/null >"$work/screen.pnm"
  if [ -n "${2:-}" ]; then
    eval "$(xdotool getwindowgeometry --shell "$2")"
    xwd -silent -id "$2" | xwdtopnm 2>/dev/null >"$work/dialog.pnm"
    pnmpaste "$work/dialog.pnm" "$X" "$Y" "$work/screen.pnm" >"$work/both.pnm"
    mv "$work/both.pnm" "$work/screen.pnm"
  fi
  pnmtopng "$work/screen.pnm" >"$root/docs/$1"
  echo "screenshot: $root/docs/$1"
}

mkdir -p "$root/docs"
main=$(wait_for '^Instalador  - Driver MTX-R410$')
# Wine draws the frame itself without a window manager: the client area starts 3 pixels
# in and 22 down (border and caption). The box as driver_installer/window_description.h places it.
click() { xdotool mousemove --window "$main" $(($1 + 3)) $(($2 + 22)) click 1; }
click 180 358
grab driver-installer-windows.png
click 493 421
dialog=$(wait_for '^Erro na Instala')
grab driver-installer-windows-error.png "$dialog"
xdotool key Return
echo 0 >"$work/record/pnputil.exe.exit"
sleep 1
click 493 421
dialog=$(wait_for '^Instala.*Conclu')
grab driver-installer-windows-done.png "$dialog"
xdotool key Return
wait "$tool" || true
tool=
