#!/usr/bin/env bash
# Lays out our own installable package: a folder holding the installer, its install.ini,
# the configurator (Olvane) and the drawer tester (Tillbell), with desktop and menu links
# for both and a start-up link for the drawer tester. The tools load the SDK library from
# the package's lib/ folder (their run path is $ORIGIN/lib), so the package works wherever
# it is installed; Qt 6 comes from the system.
#
#   scripts/make_tools_package.sh [OUTPUT_FOLDER] [BUILD_FOLDER]
#
# OUTPUT_FOLDER (default build/tools_package) receives the package folder MTXR410;
# BUILD_FOLDER (default build/native) is configured first when it is not.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
output="${1:-$here/build/tools_package}"
build="${2:-$here/build/native}"

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$here" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DOSTREL_BENCH=OFF
fi
cmake --build "$build" -j"$(nproc)" --target install_program Olvane Tillbell Ostrel

package="$output/MTXR410"
rm -rf "$package"
mkdir -p "$package/lib"
install -m 0755 "$build/installer/install" "$package/install"
install -m 0644 "$here/installer/tools_package/install.ini" "$package/install.ini"
for tool in configurator/Olvane drawer_tester/Tillbell; do
  install -m 0755 "$build/$tool" "$package/$(basename "$tool")"
  patchelf --set-rpath '$ORIGIN/lib' "$package/$(basename "$tool")"
done
soname="$(patchelf --print-soname "$build/sdk/libOstrel.so")"
install -m 0755 "$(readlink -f "$build/sdk/libOstrel.so")" "$package/lib/$soname"
# The installer needs no library of ours, and runs from a temporary folder during a removal.
patchelf --remove-rpath "$package/install"
echo "$package"
