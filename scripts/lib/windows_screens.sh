# Sourced by the scripts that take the README's screenshots of the Windows programs under
# Wine.
#
# start_virtual_display starts an X server of 1024 x 768 on a free display, exports
# DISPLAY and sets XSERVER_PID (the caller's trap ends it).
# find_window NAME prints the newest visible window whose name matches NAME (an extended
# regular expression), waiting up to 20 s; it fails when none shows.
# grab FILE [WINDOW...] writes the screen to FILE as PNG; each window named is grabbed on
# its own and laid over it at its place: a window Wine shows over another does not always
# reach the root window's picture on a server without a window manager (it keeps what
# lay under it).

start_virtual_display() {
  local number
  number=$(mktemp)
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$number" >/dev/null 2>&1 &
  XSERVER_PID=$!
  for _ in $(seq 200); do
    [ -s "$number" ] && break
    sleep 0.05
  done
  DISPLAY=":$(head -n1 "$number")"
  export DISPLAY
  rm -f "$number"
  for _ in $(seq 100); do
    xdotool getdisplaygeometry >/dev/null 2>&1 && break
    sleep 0.05
  done
}

find_window() {
  local name=$1 found=""
  for _ in $(seq 200); do
    found=$(xdotool search --onlyvisible --name "$name" 2>/dev/null | tail -1) && [ -n "$found" ] && break
    sleep 0.1
  done
  [ -n "$found" ] || { echo "no window named $name" >&2; return 1; }
  echo "$found"
}

grab() {
  local out=$1 picture window
  shift
  mkdir -p "$(dirname "$out")"
  picture=$(mktemp)
  sleep 1
  xwd -silent -root | xwdtopnm 2>/dev/null >"$picture"
  for window in "$@"; do
    eval "$(xdotool getwindowgeometry --shell "$window")"
    xwd -silent -id "$window" | xwdtopnm 2>/dev/null | pnmpaste - "$X" "$Y" "$picture" >"$picture.new"
    mv "$picture.new" "$picture"
  done
  pnmtopng <"$picture" >"$out"
  rm -f "$picture"
  echo "screenshot: $out"
}
