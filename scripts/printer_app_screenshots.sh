#!/usr/bin/env bash
# Takes the README's screenshots of the printer application's web interface: the server
# runs on loopback (in a mount namespace of its own, so that its sub-commands' socket in
# /run is private) with the virtual printer as its printer, and headless Chromium loads
# its pages into docs/. Needs root (the namespace).
set -euo pipefail
source "$(dirname "$0")/lib/demo.sh"
docs="$root/docs"

build_demo mtx_virtual_printer mtx-r410-printer-app

stage="$(mktemp -d)"
cleanup() {
  stop_virtual_printer
  rm -rf "$stage"
}
trap cleanup EXIT
start_virtual_printer "$stage/output" "$stage/printer.log"

port=""
for candidate in $(seq 8000 8099); do
  if ! (exec 3<>"/dev/tcp/127.0.0.1/$candidate") 2>/dev/null; then
    port="$candidate"
    break
  fi
done
[ -n "$port" ] || { echo "no free loopback port from 8000 to 8099" >&2; exit 1; }
unshare -m --propagation private sh -s "$build/printer_app/mtx-r410-printer-app" "$port" "$stage" "$PRINTER_ADDRESS" "$docs" <<'SCRIPT'
set -e
app="$1" port="$2" stage="$3" printer="$4" docs="$5"
mount -t tmpfs -o mode=0755 tmpfs /run
"$app" server -o server-port="$port" -o listen-hostname=127.0.0.1 -o tls=off -o state-file="$stage/state" \
  -o spool-directory="$stage/spool" -o log-file="$stage/app.log" &
server=$!
trap 'kill -TERM $server; wait $server' EXIT
for _ in $(seq 100); do
  (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
  sleep 0.05
done
"$app" add -d receipts -m mtx-r410_80mm -v "socket://$printer"
shot() {
  chromium --headless=new --no-sandbox --disable-gpu --hide-scrollbars --window-size="$2" \
    --screenshot="$docs/$3" "http://127.0.0.1:$port$1" >/dev/null 2>&1
}
shot / 1000,560 printer-app-home.png
shot /receipts/printing 1000,620 printer-app-defaults.png
SCRIPT
echo "Screenshots: $docs/printer-app-home.png $docs/printer-app-defaults.png"
