#!/bin/sh
# The virtual X display that every Windows program of a test run uses (wine_run.sh reads
# it): the programs of one Wine prefix share one desktop process, which takes the display
# of the first program to start and stays with it. Programs without a display would give
# it none, and every window after it would fail; a display that closes with its test
# would take the desktop with it.
#   wine_display.sh start PREFIX    starts it (once) and writes PREFIX/.display
#   wine_display.sh stop PREFIX     ends the prefix's programs and the display
set -eu
action=$1
prefix=$2
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
export WINEPREFIX="$prefix" WINEDEBUG=-all

alive() {
  [ -f "$prefix/.display" ] && [ -f "$prefix/.display.pid" ] &&
    kill -0 "$(cat "$prefix/.display.pid")" 2>/dev/null &&
    [ -S "/tmp/.X11-unix/X$(cat "$prefix/.display")" ]
}

case "$action" in
  start)
    alive && exit 0
    rm -f "$prefix/.display" "$prefix/.display.pid"
    number="$prefix/.display.number"
    rm -f "$number"
    # Detached, with none of the test's descriptors, so that the test that starts it ends.
    setsid Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$number" </dev/null >/dev/null 2>&1 &
    echo $! >"$prefix/.display.pid"
    for _ in $(seq 1 200); do
      [ -s "$number" ] && break
      sleep 0.05
    done
    [ -s "$number" ] || { echo "wine_display.sh: the X server did not start" >&2; exit 1; }
    head -n1 "$number" >"$prefix/.display"
    rm -f "$number"
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    if [ -f "$prefix/.display.pid" ]; then
      kill "$(cat "$prefix/.display.pid")" 2>/dev/null || true
    fi
    rm -f "$prefix/.display" "$prefix/.display.pid"
    ;;
  *)
    echo "usage: wine_display.sh start|stop PREFIX" >&2
    exit 2
    ;;
esac
