#!/usr/bin/env bash
# The demonstration: starts the virtual MTX-R410 on loopback, prints the example receipt
# through the SDK over TCP, stops the printer and shows where the rendered receipt is.
# Run as root on a fresh Debian 12 (setup installs the packages); later runs need no root.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build/demo"
output="$build/output"

"$root/scripts/setup.sh"

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=OFF >/dev/null
cmake --build "$build" -j "$(nproc)" --target mtx_virtual_printer receipt_demo >/dev/null

# 127.0.0.1:9100 if it is free, else another loopback address.
address=""
for candidate in 127.0.0.1 127.0.91.1 127.0.91.2 127.0.91.3 127.0.91.4; do
  if ! (exec 3<>"/dev/tcp/$candidate/9100") 2>/dev/null; then
    address="$candidate"
    break
  fi
done
if [ -z "$address" ]; then
  echo "demo: no free loopback address for port 9100" >&2
  exit 1
fi

mkdir -p "$output"
log="$build/printer.log"
"$build/virtual_printer/mtx_virtual_printer" --bind "$address" --port 9100 --output "$output" \
  --no-stdin-control </dev/null >"$log" 2>&1 &
printer=$!
trap 'kill "$printer" 2>/dev/null || true' EXIT

for _ in $(seq 100); do
  grep -q '^listening on' "$log" && break
  if ! kill -0 "$printer" 2>/dev/null; then
    cat "$log" >&2
    exit 1
  fi
  sleep 0.05
done

"$build/examples/receipt_demo" "$address"

kill -TERM "$printer"
wait "$printer" || true
trap - EXIT

receipt="$(sed -n 's/^receipt: //p' "$log" | tail -n 1)"
if [ -z "$receipt" ]; then
  echo "demo: the printer rendered no receipt (log: $log)" >&2
  exit 1
fi
case "$receipt" in /*) ;; *) receipt="$(cd "$(dirname "$receipt")" && pwd)/$(basename "$receipt")" ;; esac
echo "Rendered receipt: $receipt"
