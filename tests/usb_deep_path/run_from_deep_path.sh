#!/usr/bin/env bash
# Runs the USB tests (label usb) from a clone whose path is longer than 120 characters, as
# a clone under a home folder is: in a mount namespace of its own the source tree is bound
# at such a path, and a build tree beside it builds only the USB test programs. umockdev's
# sockets must not lie beneath the clone, whose depth would pass a socket name's limit.
#
# usage: run_from_deep_path.sh SOURCE BUILD [JOBS]
set -euo pipefail
if [ "$#" -lt 2 ]; then
  echo "usage: $0 SOURCE BUILD [JOBS]" >&2
  exit 2
fi
source_dir="$(cd "$1" && pwd)"
mkdir -p "$2"
build_dir="$(cd "$2" && pwd)"
jobs="${3:-$(nproc)}"

if [ "${OSTREL_DEEP_PATH_NAMESPACE:-}" != 1 ]; then
  namespace=(unshare -m)
  [ "$(id -u)" = 0 ] || namespace=(unshare -rm)
  OSTREL_DEEP_PATH_NAMESPACE=1 exec "${namespace[@]}" "$0" "$source_dir" "$build_dir" "$jobs"
fi

deep="$build_dir/home-user-src-point-of-sale-printers-vorn-mtx-r410-receipt-printer-software-a-clone-deeper-than-ci"
mkdir -p "$deep/src" "$deep/tree"
mount --bind "$source_dir" "$deep/src"
if [ "${#deep}" -le 120 ]; then
  echo "run_from_deep_path.sh: $deep is not deeper than 120 characters" >&2
  exit 1
fi
echo "source at $deep/src (${#deep} characters before /src)"

cmake -S "$deep/src" -B "$deep/tree" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BENCH=OFF >/dev/null
cmake --build "$deep/tree" -j "$jobs" --target usb_tests
cd "$deep/tree"
ctest --output-on-failure -j "$jobs" -L usb --no-tests=error
