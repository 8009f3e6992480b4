#!/bin/bash
# Runs a command on a virtual X display of its own, in place of xvfb-run (whose options
# it takes: -a, -s "SERVER ARGS"). The X server picks a free display itself and names it
# (-displayfd), so that tests started at the same moment never race for one display.
# Windowed Wine programs take turns: the programs of one Wine prefix share its desktop
# process, which lives on the display of whoever started it and dies with that display.
#   virtual_display.sh [-a] [-s "SERVER ARGS"] COMMAND [ARGS...]
set -euo pipefail
server_args="-screen 0 1280x1024x24"
while [ $# -gt 0 ]; do
  case "$1" in
    -a) shift ;;
    -s) server_args=$2; shift 2 ;;
    *) break ;;
  esac
done

exec 9>"${TMPDIR:-/tmp}/ostrel-virtual-display.lock"
flock -w 900 9

work=$(mktemp -d)
server=
trap 'if [ -n "$server" ]; then kill "$server" 2>/dev/null || true; fi; rm -rf "$work"' EXIT
# shellcheck disable=SC2086  # the server's arguments are words
Xvfb -displayfd 3 $server_args -nolisten tcp 3>"$work/display" 2>"$work/server.log" &
server=$!
for _ in $(seq 1 200); do
  [ -s "$work/display" ] && break
  kill -0 "$server" 2>/dev/null || break
  sleep 0.05
done
display=$(head -n1 "$work/display" 2>/dev/null || true)
if [ -z "$display" ]; then
  echo "virtual_display.sh: the X server did not start" >&2
  cat "$work/server.log" >&2
  exit 1
fi
export DISPLAY=":$display"
status=0
"$@" || status=$?
exit "$status"
