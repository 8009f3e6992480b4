#!/usr/bin/env bash
# Sets up the machine, then builds and runs every test: the native build, its USB tests
# again from a deep clone path, the same under AddressSanitizer and UndefinedBehaviorSanitizer, the SDK for 32-bit x86, applications
# built outside the tree against a staged install of each word size, the Debian packages,
# the Windows build under Wine, and the fuzz smoke runs. Build trees go under build/.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/setup.sh"

jobs="${JOBS:-$(nproc)}"
build="$root/build"

stage() { printf '\n==== %s\n' "$*"; }

run_ctest() {
  local dir="$1"; shift
  (cd "$dir" && ctest --output-on-failure -j "$jobs" "$@")
}

stage "native build and tests"
cmake -S "$root" -B "$build/native" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build/native" -j "$jobs"
run_ctest "$build/native"

stage "USB tests from a clone path deeper than 120 characters"
"$root/tests/usb_deep_path/run_from_deep_path.sh" "$root" "$build/usb-deep" "$jobs"

stage "native staging install and applications built outside the tree"
printer="$build/native/virtual_printer/mtx_virtual_printer"
"$root/tests/packaging/out_of_tree.sh" --build "$build/native" --stage "$build/stage/native" --printer "$printer"

stage "sanitizer build and tests (AddressSanitizer, UndefinedBehaviorSanitizer)"
cmake -S "$root" -B "$build/sanitize" -DCMAKE_BUILD_TYPE=Debug -DOSTREL_SANITIZE=ON >/dev/null
cmake --build "$build/sanitize" -j "$jobs"
ASAN_OPTIONS=detect_leaks=1:strict_string_checks=1 UBSAN_OPTIONS=print_stacktrace=1 run_ctest "$build/sanitize"

stage "i386 build and tests"
# Hosts that run i386 programs natively need no emulator.
probe="$build/i386-probe"
mkdir -p "$build"
echo 'int main(void){return 0;}' | gcc -m32 -x c - -o "$probe"
emulate=ON
"$probe" 2>/dev/null && emulate=OFF
cmake -S "$root" -B "$build/i386" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_TOOLCHAIN_FILE="$root/cmake/i386-toolchain.cmake" -DOSTREL_I386_EMULATOR=$emulate \
  -DOSTREL_SDK_ONLY=ON -DOSTREL_BENCH=OFF >/dev/null
cmake --build "$build/i386" -j "$jobs"
# USB tests need the umockdev preload, which does not reach into qemu-user.
run_ctest "$build/i386" -LE native_only

stage "i386 staging install and applications built outside the tree"
run_with=""
[ "$emulate" = ON ] && run_with="qemu-i386 -L /"
"$root/tests/packaging/out_of_tree.sh" --build "$build/i386" --stage "$build/stage/i386" --printer "$printer" \
  --toolchain "$root/cmake/i386-toolchain.cmake" --cflags -m32 --run-with "$run_with"

stage "Debian packages of the native and i386 trees (cpack, dpkg-deb, lintian)"
"$root/tests/packaging/check_packages.sh" "$build/native" "$build/i386"

# The Windows build runs where its cross compiler and Wine are (setup installs them).
if command -v x86_64-w64-mingw32-g++-posix >/dev/null && command -v wine >/dev/null; then
  stage "Windows build (mingw-w64) and its tests under Wine"
  windows_start=$SECONDS
  cmake -S "$root" -B "$build/windows" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/mingw-w64-x86_64.cmake" -DOSTREL_VIRTUAL_PRINTER="$printer" >/dev/null
  cmake --build "$build/windows" -j "$jobs"
  run_ctest "$build/windows"
  echo "Windows stage: $((SECONDS - windows_start)) s"
fi

stage "fuzz smoke runs"
cmake -S "$root" -B "$build/fuzz" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_FUZZ=ON \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
cmake --build "$build/fuzz" -j "$jobs"
run_ctest "$build/fuzz" --no-tests=ignore
