#!/usr/bin/env bash
# Builds the Windows tree (build/windows): Ostrel.dll with its import library and header,
# Olvane.exe, install.exe, Tillbell.exe and Varaset.exe, the distribution, and the Windows
# test programs, cross-built with mingw-w64; and the native virtual printer (build/native)
# that the Windows tests print to.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="$root/build"
jobs="${JOBS:-$(nproc)}"

cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/native" -j "$jobs" --target mtx_virtual_printer
cmake -S "$root" -B "$build/windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" \
  -DOSTREL_VIRTUAL_PRINTER="$build/native/virtual_printer/mtx_virtual_printer" >/dev/null
cmake --build "$build/windows" -j "$jobs"
echo "Windows programs: $build/windows/bin (Ostrel.dll, Olvane.exe, install.exe, Tillbell.exe, Varaset.exe); distribution: $build/windows/distribution; import library: $build/windows/sdk/Ostrel.dll.a"
