#!/usr/bin/env bash
# Builds the application example (examples/application) against the build tree itself, as
# the README shows before anything is installed (the header from sdk/include, the library
# from the tree's sdk folder, which the program keeps as its run path); then installs the
# tree into a staging prefix and builds it outside the source tree twice: with the compiler
# and `pkg-config --cflags --libs ostrel`, and as a CMake project with find_package(Ostrel)
# after the staged tree has been moved (the CMake package is relocatable). The three
# programs then print a ticket on the virtual printer, which must render it.
#
# out_of_tree.sh --build DIR --stage DIR --printer PROGRAM
#                [--toolchain FILE] [--cflags FLAGS] [--run-with COMMAND]
#   --printer    the virtual printer program (mtx_virtual_printer) of a native build
#   --toolchain  CMake toolchain file of the build tree's word size (the i386 build)
#   --cflags     compiler flags of that word size (-m32)
#   --run-with   runs the built programs through this command (qemu-i386 -L /)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"

build="" stage="" printer="" toolchain="" cflags="" run_with=""
while [ $# -gt 0 ]; do
  case "$1" in
    --build) build="$2" ;;
    --stage) stage="$2" ;;
    --printer) printer="$2" ;;
    --toolchain) toolchain="$2" ;;
    --cflags) cflags="$2" ;;
    --run-with) run_with="$2" ;;
    *) echo "out_of_tree: unknown option $1" >&2; exit 2 ;;
  esac
  shift 2
done
[ -n "$build" ] && [ -n "$stage" ] && [ -n "$printer" ] || { echo "out_of_tree: --build, --stage and --printer are needed" >&2; exit 2; }
build="$(cd "$build" && pwd)"

fail() { echo "out_of_tree: $*" >&2; exit 1; }

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
libdir="$(cache_value CMAKE_INSTALL_LIBDIR)"
version="$(cache_value CMAKE_PROJECT_VERSION)"
soname="libOstrel.so.${version%%.*}"
work="$stage.work"
rm -rf "$stage" "$stage.moved" "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$stage" >"$work/install.log"

# The library, its SONAME link and link-time name, in the multiarch folder.
lib="$stage/$libdir"
[ "$(readlink "$lib/$soname")" = "libOstrel.so.$version" ] || fail "$lib/$soname is not the SONAME link"
[ "$(readlink "$lib/libOstrel.so")" = "$soname" ] || fail "$lib/libOstrel.so is not the link-time name"
readelf -d "$lib/libOstrel.so.$version" | grep -qF "Library soname: [$soname]" || fail "the library's SONAME is not $soname"

# Against the build tree, before any install.
# shellcheck disable=SC2086 # flags are words
cc $cflags -std=c99 -pedantic -Wall -Wextra -Werror "$root/examples/application/ticket.c" -I"$root/sdk/include" \
  -L"$build/sdk" -Wl,-rpath,"$build/sdk" -lOstrel -o "$work/ticket-build-tree"

# With pkg-config, from this word size's pkg-config folder only.
flags="$(PKG_CONFIG_LIBDIR="$lib/pkgconfig" pkg-config --cflags --libs ostrel)"
# shellcheck disable=SC2086 # flags are words
cc $cflags -std=c99 -pedantic -Wall -Wextra -Werror "$root/examples/application/ticket.c" $flags -o "$work/ticket-pkg-config"

# With CMake, from the staged tree moved elsewhere.
mv "$stage" "$stage.moved"
lib="$stage.moved/$libdir"
cmake_args=(-DCMAKE_PREFIX_PATH="$stage.moved" -DCMAKE_BUILD_TYPE=Release -DCMAKE_C_FLAGS_INIT="-Wall -Wextra -Werror")
[ -n "$toolchain" ] && cmake_args+=(-DCMAKE_TOOLCHAIN_FILE="$toolchain" -DOSTREL_I386_EMULATOR=OFF)
cmake -S "$root/examples/application" -B "$work/cmake" "${cmake_args[@]}" >"$work/cmake-configure.log" ||
  { cat "$work/cmake-configure.log" >&2; fail "the CMake project does not configure against the staged SDK"; }
cmake --build "$work/cmake" >"$work/cmake-build.log" || { cat "$work/cmake-build.log" >&2; fail "the CMake project does not build"; }
grep -q "Ostrel_DIR:PATH=$stage.moved/$libdir/cmake/Ostrel" "$work/cmake/CMakeCache.txt" ||
  fail "find_package(Ostrel) did not take the staged package"

# Both programs print a ticket on the virtual printer, through the staged library.
output="$work/printer-output"
mkdir -p "$output"
# The SDK speaks to port 9100: the printer takes it on a loopback address of its own.
printer_pid=""
trap '[ -z "$printer_pid" ] || kill -TERM "$printer_pid" 2>/dev/null || true' EXIT
start_printer() {
  for _ in $(seq 20); do
    address="127.$((RANDOM % 254 + 1)).$((RANDOM % 254 + 1)).$((RANDOM % 254 + 1))"
    "$printer" --bind "$address" --port 9100 --output "$output" --no-stdin-control </dev/null >"$work/printer.log" 2>&1 &
    printer_pid=$!
    for _wait in $(seq 200); do
      grep -q '^listening on' "$work/printer.log" && return 0
      kill -0 "$printer_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -TERM "$printer_pid" 2>/dev/null || true
    wait "$printer_pid" 2>/dev/null || true
  done
  cat "$work/printer.log" >&2
  fail "the virtual printer does not start"
}
start_printer

run() {
  local library_path="$1" program="$2" answer
  # shellcheck disable=SC2086 # the command's words
  answer="$(env ${library_path:+LD_LIBRARY_PATH="$library_path"} $run_with "$program" "$address")" ||
    fail "$(basename "$program") failed"
  grep -qx 'ticket: printed; paper present' <<<"$answer" || fail "$(basename "$program") answered: $answer"
}
run "" "$work/ticket-build-tree"
run "$lib" "$work/ticket-pkg-config"
run "$lib" "$work/cmake/ticket"

kill -TERM "$printer_pid"
wait "$printer_pid" || true
printer_pid=""
receipts="$(grep -c '^receipt: ' "$work/printer.log" || true)"
[ "$receipts" = 3 ] || { cat "$work/printer.log" >&2; fail "the printer rendered $receipts receipts, not 3"; }
for transcript in "$output"/receipt-000[123].txt; do
  grep -q 'Ticket 0042' "$transcript" || fail "$transcript lacks the ticket's text"
done
echo "out_of_tree: an application built against $build, pkg-config and CMake ones against $stage.moved, printed"
