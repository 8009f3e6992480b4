#!/usr/bin/env bash
# Takes the README's screenshots of the tools' real windows: each tool runs on a virtual
# X server against the virtual printer, is clicked where a user would click, and its
# windows are grabbed into docs/.
set -euo pipefail
source "$(dirname "$0")/lib/demo.sh"
docs="$root/docs"

build_demo mtx_virtual_printer Tillbell Olvane install_program Ostrel Varaset

display=":$((90 + RANDOM % 100))"
Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xserver=$!
tool=""
stage="$(mktemp -d)"
cleanup() {
  stop_tool
  stop_virtual_printer
  rm -rf "$stage"
  kill "$xserver" 2>/dev/null || true
}
trap cleanup EXIT
export DISPLAY="$display"
for _ in $(seq 100); do
  xdotool getdisplaygeometry >/dev/null 2>&1 && break
  sleep 0.05
done

# The X window of the given size among the program's windows.
window_of_size() {
  local pid="$1" size="$2" id
  for _ in $(seq 100); do
    for id in $(xdotool search --onlyvisible --pid "$pid" 2>/dev/null); do
      if xdotool getwindowgeometry "$id" | grep -q "Geometry: $size\$"; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  echo "no $size window" >&2
  return 1
}

grab() {
  xwd -silent -id "$1" | xwdtopnm 2>/dev/null | pnmtopng >"$2"
  echo "screenshot: $2"
}

# start_tool SIZE PROGRAM ARGS...: starts a tool, waits for its main window of SIZE and
# for its first timer ticks; sets tool (its process) and main_window.
start_tool() {
  local size="$1"
  shift
  stop_tool
  "$@" 2>/dev/null &
  tool=$!
  main_window="$(window_of_size "$tool" "$size")"
  sleep 1.5
}

stop_tool() {
  [ -n "$tool" ] || return 0
  kill "$tool" 2>/dev/null || true
  wait "$tool" 2>/dev/null || true
  tool=""
}

# The drawer stays open until told otherwise, so the warning holds still for the grab.
start_virtual_printer "$build/screens-output" "$build/screens-printer.log" --drawer-close-ms 0 --http-port 8080

start_tool 324x242 "$build/drawer_tester/Tillbell" --printer "net:$PRINTER_ADDRESS"
grab "$main_window" "$docs/drawer-tester-main.png"
xdotool mousemove --window "$main_window" 162 96 click 1
warning="$(window_of_size "$tool" 905x262)"
sleep 0.3
grab "$warning" "$docs/drawer-tester-warning.png"

# No printer at the address: the label says so in red.
start_tool 324x242 "$build/drawer_tester/Tillbell" --printer "net:$PRINTER_ADDRESS:9"
grab "$main_window" "$docs/drawer-tester-no-printer.png"

# The configurator: connected to the virtual printer over TCP, and with no printer on USB.
start_tool 533x696 "$build/configurator/Olvane" --printer "net:$PRINTER_ADDRESS"
grab "$main_window" "$docs/configurator-connected.png"

# Its network dialog after reading the virtual printer's web page. Without a window
# manager the keyboard follows the pointer.
xdotool mousemove --window "$main_window" 398 664 click 1
question=""
for _ in $(seq 50); do
  for id in $(xdotool search --onlyvisible --pid "$tool" 2>/dev/null); do
    [ "$id" = "$main_window" ] || question="$id"
  done
  [ -n "$question" ] && break
  sleep 0.1
done
xdotool mousemove --window "$question" 20 20 key Return
dialog="$(window_of_size "$tool" 348x239)"
xdotool mousemove --window "$dialog" 170 20 click 1 type "$PRINTER_ADDRESS:8080"
xdotool mousemove --window "$dialog" 289 20 click 1
sleep 1
grab "$dialog" "$docs/configurator-network.png"
start_tool 533x696 "$build/configurator/Olvane"
grab "$main_window" "$docs/configurator-disconnected.png"

# The installer: our own package installed into a staging root. Each question is grabbed
# together with the main window behind it, then answered with its default (Return).
"$root/scripts/make_tools_package.sh" "$stage/package" "$build" >/dev/null
other_window() {
  local id found=""
  for _ in $(seq 50); do
    for id in $(xdotool search --onlyvisible --pid "$tool" 2>/dev/null); do
      [ "$id" = "$main_window" ] || [ "$id" = "${1:-}" ] || found="$id"
    done
    [ -n "$found" ] && break
    sleep 0.1
  done
  echo "$found"
}
start_tool 279x184 "$stage/package/MTXR410/install" --root "$stage/root"
question="$(other_window)"
# Without a window manager the question sits on the main window: move it aside first.
xdotool windowmove "$question" 0 0
sleep 0.3
grab "$main_window" "$docs/installer-main.png"
grab "$question" "$docs/installer-question.png"
xdotool mousemove --window "$question" 20 20 key Return
folder="$(other_window "$question")"
sleep 0.3
grab "$folder" "$docs/installer-folder.png"
# The link questions follow; the last window before the installer ends is its last message.
previous="$folder"
while kill -0 "$tool" 2>/dev/null; do
  xdotool mousemove --window "$previous" 20 20 key Return
  next="$(other_window "$previous")"
  [ -n "$next" ] || break
  sleep 0.3
  grab "$next" "$stage/last.png" >/dev/null
  previous="$next"
done
mv "$stage/last.png" "$docs/installer-done.png"
echo "screenshot: $docs/installer-done.png"

# The driver installer with its terms accepted (nothing is installed: no button is pressed).
start_tool 677x454 "$build/driver_installer/Varaset"
xdotool mousemove --window "$main_window" 175 358 click 1
sleep 0.3
grab "$main_window" "$docs/driver-installer.png"
