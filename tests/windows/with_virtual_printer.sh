#!/bin/bash
# Runs a Windows test program under Wine against the virtual printer: the printer listens
# on a free 127.x.y.z:9100, serves its settings page over HTTP on a free port of the same
# address, and serves a pseudo-terminal, which the Wine prefix maps to COM9. The program
# learns them from OSTREL_VP_HOST, OSTREL_VP_WEB (ADDRESS:PORT) and OSTREL_VP_COM, and the
# printer's output folder (its settings.conf inside), as a Windows path, from
# OSTREL_VP_OUTPUT. OSTREL_VP_PAPER_SPEED (mm/s) has it print at that pace.
#   with_virtual_printer.sh PREFIX PRINTER COMMAND [ARGS...]
# (COMMAND is the build's wine_run.sh and the program with its arguments.)
set -euo pipefail
prefix=$1 printer=$2
shift 2

work=$(mktemp -d)
printer_pid=
trap 'if [ -n "$printer_pid" ]; then kill "$printer_pid" 2>/dev/null || true; fi; rm -f "$prefix/dosdevices/com9"; rm -rf "$work"' EXIT

for attempt in $(seq 1 20); do
  host=127.$((RANDOM % 250 + 2)).$((RANDOM % 250 + 2)).$((RANDOM % 250 + 2))
  "$printer" --bind "$host" --port 9100 --http-port 0 --pty --output "$work/out" --no-stdin-control \
    --drawer-close-ms "${OSTREL_VP_DRAWER_CLOSE_MS:-1500}" --paper-speed "${OSTREL_VP_PAPER_SPEED:-0}" >"$work/printer.log" 2>&1 &
  printer_pid=$!
  for _ in $(seq 1 100); do
    grep -q '^serial port: ' "$work/printer.log" && grep -q '^web page on ' "$work/printer.log" && break
    kill -0 "$printer_pid" 2>/dev/null || break
    sleep 0.05
  done
  if grep -q '^serial port: ' "$work/printer.log" && grep -q '^web page on ' "$work/printer.log" &&
    kill -0 "$printer_pid" 2>/dev/null; then
    break
  fi
  kill "$printer_pid" 2>/dev/null || true
  wait "$printer_pid" 2>/dev/null || true
  printer_pid=
done
pty=$(sed -n 's/^serial port: //p' "$work/printer.log")
web=$(sed -n 's|^web page on http://\([^/]*\)/.*|\1|p' "$work/printer.log")
[ -n "$pty" ] && [ -n "$web" ] || { cat "$work/printer.log"; exit 1; }
ln -sfn "$pty" "$prefix/dosdevices/com9"

export OSTREL_VP_HOST=$host OSTREL_VP_WEB=$web OSTREL_VP_COM=COM9 OSTREL_VP_OUTPUT="Z:${work//\//\\}\\out"
status=0
"$@" || status=$?
# Wine's server holds the pseudo-terminal the program opened: the printer goes only once
# the server has ended, or its hang-up would reach the server.
WINEPREFIX=$prefix wineserver -w || true
kill "$printer_pid"
wait "$printer_pid" 2>/dev/null || true
printer_pid=
if [ "$status" -ne 0 ]; then
  echo "--- virtual printer:"
  cat "$work/printer.log"
fi
exit "$status"
