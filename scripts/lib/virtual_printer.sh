# Sourced by the scripts that run the virtual printer on loopback for a demonstration.
# start_virtual_printer BINARY OUTPUT_DIR LOG [OPTIONS...] starts it on 127.0.0.1:9100, or
# on another loopback address when that port is taken, waits until it listens, and sets
# PRINTER_ADDRESS and PRINTER_PID. The caller stops it (stop_virtual_printer).

start_virtual_printer() {
  local binary="$1" output="$2" log="$3"
  shift 3
  PRINTER_ADDRESS=""
  local candidate
  for candidate in 127.0.0.1 127.0.91.1 127.0.91.2 127.0.91.3 127.0.91.4; do
    if ! (exec 3<>"/dev/tcp/$candidate/9100") 2>/dev/null; then
      PRINTER_ADDRESS="$candidate"
      break
    fi
  done
  if [ -z "$PRINTER_ADDRESS" ]; then
    echo "no free loopback address for port 9100" >&2
    return 1
  fi
  mkdir -p "$output"
  "$binary" --bind "$PRINTER_ADDRESS" --port 9100 --output "$output" --no-stdin-control "$@" \
    </dev/null >"$log" 2>&1 &
  PRINTER_PID=$!
  local _
  for _ in $(seq 100); do
    grep -q '^listening on' "$log" && return 0
    if ! kill -0 "$PRINTER_PID" 2>/dev/null; then
      cat "$log" >&2
      return 1
    fi
    sleep 0.05
  done
  echo "the virtual printer did not start listening (log: $log)" >&2
  return 1
}

stop_virtual_printer() {
  [ -n "${PRINTER_PID:-}" ] || return 0
  kill -TERM "$PRINTER_PID" 2>/dev/null || true
  wait "$PRINTER_PID" 2>/dev/null || true
  PRINTER_PID=""
}
