#!/usr/bin/env bash
# Takes the README's screenshot of Tillbell.exe under Wine (after scripts/build_windows.sh):
# on a virtual X server, against the virtual printer, "Abrir Gaveta" is clicked and the
# screen with the main window and the warning is grabbed into docs/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
display=":$((190 + RANDOM % 50))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
trap 'kill "$tool" 2>/dev/null || true; kill "$xserver" 2>/dev/null || true' EXIT
export DISPLAY="$display"
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.05
done

"$root/windows/wine_prefix.sh" "$build/windows/wineprefix"
# The drawer stays open long enough for the grab.
OSTREL_VP_DRAWER_CLOSE_MS=8000 "$root/scripts/tillbell_windows.sh" >/dev/null 2>&1 &
tool=$!
main=""
for _ in $(seq 200); do
  main=$(xdotool search --onlyvisible --name '^Teste de gaveta$' 2>/dev/null | head -1) && [ -n "$main" ] && break
  sleep 0.1
done
[ -n "$main" ] || { echo "no Tillbell window" >&2; exit 1; }
xdotool windowmove "$main" 40 30
sleep 1
# The button's centre: 30 + 264 / 2 across, 16 + 161 / 2 down in the client area.
xdotool mousemove --window "$main" 162 96 click 1
for _ in $(seq 50); do
  xdotool search --onlyvisible --name '^F_Warning$' >/dev/null 2>&1 && break
  sleep 0.1
done
sleep 1.5
mkdir -p "$root/docs"
xwd -silent -root | xwdtopnm 2>/dev/null | pnmtopng >"$root/docs/drawer-tester-windows.png"
echo "screenshot: $root/docs/drawer-tester-windows.png"
