# Sourced by the demonstration scripts. Sets root (the repository) and build (their build
# tree, build/demo).
#
# step TEXT prints a line for the step that starts, so that a first run, whose build takes
# minutes, shows where it is.
# build_demo TARGET... sets the machine up and builds the targets (Release), showing the
# build's own progress lines; JOBS bounds its parallel jobs (default: every core).
# start_virtual_printer OUTPUT_DIR LOG [OPTIONS...] starts the virtual printer on
# 127.0.0.1:9100, or on another loopback address when that port is taken, waits until it
# listens, and sets PRINTER_ADDRESS and PRINTER_PID; stop_virtual_printer stops it.

root="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
build="$root/build/demo"

step() { printf '==> %s\n' "$*"; }

build_demo() {
  step "Setting up the machine (scripts/setup.sh: the Debian packages of scripts/packages)"
  "$root/scripts/setup.sh"
  step "Configuring $build"
  cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=Release -DOSTREL_BENCH=OFF >/dev/null
  step "Building $* in $build (the first build takes a few minutes)"
  cmake --build "$build" -j "${JOBS:-$(nproc)}" --target "$@"
}

start_virtual_printer() {
  local output="$1" log="$2"
  shift 2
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
  step "Starting the virtual printer on $PRINTER_ADDRESS:9100 (pages into $output)"
  mkdir -p "$output"
  "$build/virtual_printer/mtx_virtual_printer" --bind "$PRINTER_ADDRESS" --port 9100 --output "$output" --no-stdin-control "$@" \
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
  step "Stopping the virtual printer"
  kill -TERM "$PRINTER_PID" 2>/dev/null || true
  wait "$PRINTER_PID" 2>/dev/null || true
  PRINTER_PID=""
}
