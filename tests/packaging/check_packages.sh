#!/usr/bin/env bash
# Builds the Debian packages of built trees (cpack) and checks them without installing
# anything: the contents each package lists (dpkg-deb -c) and its control fields, the
# library's SONAME and links, the udev rule, the pkg-config file and CMake package, the
# API reference's man pages, the installer off the PATH, files that the i386 and amd64 library packages share being
# identical (Multi-Arch: same), an application compiled against the unpacked -dev and
# runtime packages, and lintian without errors.
#
# check_packages.sh BUILD_DIR...   (a native tree with the tools, and the i386 tree)
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
[ $# -ge 1 ] || { echo "usage: check_packages.sh BUILD_DIR..." >&2; exit 2; }

failures=0
fail() { echo "check_packages: $*" >&2; failures=$((failures + 1)); }

cache_value() { sed -n "s/^$2:[A-Z]*=//p" "$1/CMakeCache.txt"; }

# lists_entry DEB PATTERN: the package's listing has a line matching PATTERN (ERE on
# "mode path" or "mode path -> target").
lists_entry() {
  dpkg-deb -c "$1" | awk '{ line = $1 " " $6; for (i = 7; i <= NF; i++) line = line " " $i; print line }' |
    grep -E "^$2\$" >/dev/null  # not -q: an early exit would break dpkg-deb's pipe
}
expect_entry() { lists_entry "$1" "$2" || fail "$(basename "$1") lacks $2"; }

debs=()
declare -A runtime_of dev_of
for build in "$@"; do
  build="$(cd "$build" && pwd)"
  version="$(cache_value "$build" CMAKE_PROJECT_VERSION)"
  multiarch="$(cache_value "$build" CMAKE_INSTALL_LIBDIR)"
  multiarch="${multiarch#lib/}"
  rm -rf "$build/packages"
  (cd "$build" && cpack -G DEB >"$build/cpack.log" 2>&1) || { cat "$build/cpack.log" >&2; fail "cpack failed in $build"; continue; }
  mapfile -t built < <(ls "$build"/packages/*.deb)
  debs+=("${built[@]}")
  arch="$(dpkg-deb -f "$(ls "$build"/packages/libostrel*-dev_*.deb)" Architecture)"
  echo "check_packages: $build ($arch): $(printf '%s ' "${built[@]##*/}")"

  # The runtime package is named after the SONAME of the library it holds.
  runtime="$(ls "$build"/packages/libostrel[0-9]*_"$version"_"$arch".deb)"
  dev="$build/packages/libostrel-dev_${version}_$arch.deb"
  runtime_of[$arch]="$runtime" dev_of[$arch]="$dev"
  unpacked="$build/packages/unpacked"
  dpkg-deb -x "$runtime" "$unpacked"
  dpkg-deb -x "$dev" "$unpacked"
  lib="$unpacked/usr/lib/$multiarch"
  soname="$(readelf -d "$lib/libOstrel.so.$version" | sed -n 's/.*Library soname: \[\(.*\)\]/\1/p')"
  [ "$(dpkg-deb -f "$runtime" Package)" = "libostrel${soname#libOstrel.so.}" ] ||
    fail "$(basename "$runtime") is not named after the SONAME $soname"
  expect_entry "$runtime" "-rw-r--r-- ./usr/lib/$multiarch/libOstrel.so.$version"
  expect_entry "$runtime" "lrwxrwxrwx ./usr/lib/$multiarch/$soname -> libOstrel.so.$version"
  expect_entry "$runtime" "-rw-r--r-- ./usr/lib/udev/rules.d/70-mtx-r410.rules"
  cmp -s "$unpacked/usr/lib/udev/rules.d/70-mtx-r410.rules" "$root/packaging/udev/70-mtx-r410.rules" ||
    fail "the packaged udev rule differs from packaging/udev/70-mtx-r410.rules"
  dpkg-deb --ctrl-tarfile "$runtime" | tar -xO ./shlibs | grep -qx "libOstrel ${soname#libOstrel.so.} libostrel${soname#libOstrel.so.} (>= $version)" ||
    fail "$(basename "$runtime") has no shlibs entry for $soname"
  dpkg-deb -f "$runtime" Depends | grep -q 'libusb-1.0-0' || fail "$(basename "$runtime") does not depend on libusb"
  for dependency in libraqm0 libfontconfig1 libunistring2 fonts-noto-core fonts-dejavu-core; do
    dpkg-deb -f "$runtime" Depends | grep -q "$dependency" || fail "$(basename "$runtime") does not depend on $dependency"
  done
  dpkg-deb -f "$runtime" Recommends | grep -q 'fonts-noto-cjk' || fail "$(basename "$runtime") does not recommend fonts-noto-cjk"
  # Packages of the build machine's compatibility folders (lib32stdc++6) are not there
  # on an i386 system.
  ! dpkg-deb -f "$runtime" Depends | grep -q 'lib32' || fail "$(basename "$runtime") depends on a lib32 package"

  expect_entry "$dev" "lrwxrwxrwx ./usr/lib/$multiarch/libOstrel.so -> $soname"
  expect_entry "$dev" "-rw-r--r-- ./usr/include/ostrel.h"
  expect_entry "$dev" "-rw-r--r-- ./usr/lib/$multiarch/pkgconfig/ostrel.pc"
  for file in OstrelConfig.cmake OstrelConfigVersion.cmake OstrelTargets.cmake; do
    expect_entry "$dev" "-rw-r--r-- ./usr/lib/$multiarch/cmake/Ostrel/$file"
  done
  # The API reference's man pages: each function's page a link to its family's page.
  expect_entry "$dev" "-rw-r--r-- ./usr/share/man/man3/ostrel_session.3.gz"
  expect_entry "$dev" "lrwxrwxrwx ./usr/share/man/man3/OpenPort.3.gz -> ostrel_session.3.gz"
  grep -qx 'prefix=/usr' "$lib/pkgconfig/ostrel.pc" || fail "the packaged ostrel.pc does not name the prefix /usr"
  dpkg-deb -f "$dev" Depends | grep -q "libostrel${soname#libOstrel.so.} (= $version)" ||
    fail "$(basename "$dev") does not depend on its runtime package"
  for deb in "$runtime" "$dev"; do
    [ "$(dpkg-deb -f "$deb" Multi-Arch)" = same ] || fail "$(basename "$deb") is not Multi-Arch: same"
  done

  # An application compiles and links against the unpacked packages through ostrel.pc.
  cflags=""
  [ "$arch" = i386 ] && cflags=-m32
  flags="$(PKG_CONFIG_LIBDIR="$lib/pkgconfig" PKG_CONFIG_SYSROOT_DIR="$unpacked" pkg-config --cflags --libs ostrel)"
  # shellcheck disable=SC2086 # flags are words
  cc $cflags -std=c99 -Wall -Werror "$root/examples/application/ticket.c" $flags -o "$build/packages/ticket" ||
    fail "ticket.c does not build against the unpacked $arch packages"

  for deb in "${built[@]}"; do
    ! lists_entry "$deb" '-rwx.* \./usr/(local/)?s?bin/install' || fail "$(basename "$deb") puts install on the PATH"
  done
  for deb in "$build"/packages/mtx-r410-*.deb; do
    [ -e "$deb" ] || continue
    dpkg-deb -f "$deb" Depends | grep -q 'libc6' || fail "$(basename "$deb") has no computed dependencies"
  done
  virtual="$build/packages/mtx-r410-virtual-printer_${version}_$arch.deb"
  if [ -e "$virtual" ]; then
    expect_entry "$virtual" "-rwxr-xr-x ./usr/bin/mtx_virtual_printer"
    expect_entry "$virtual" "-rw-r--r-- ./usr/lib/systemd/system/mtx-virtual-printer.service"
    # Off by default: no maintainer script that could enable or start it.
    if dpkg-deb --ctrl-tarfile "$virtual" | tar -t | grep -Eq 'postinst|prerm|postrm|preinst'; then
      fail "$(basename "$virtual") has maintainer scripts"
    fi
    dpkg-deb -x "$virtual" "$unpacked"
    grep -qx 'ExecStart=/usr/bin/mtx_virtual_printer .*' "$unpacked/usr/lib/systemd/system/mtx-virtual-printer.service" ||
      fail "the virtual printer's unit does not start /usr/bin/mtx_virtual_printer"
  fi
  app="$build/packages/mtx-r410-printer-app_${version}_$arch.deb"
  if [ -e "$app" ]; then
    expect_entry "$app" "-rwxr-xr-x ./usr/bin/mtx-r410-printer-app"
    expect_entry "$app" "-rw-r--r-- ./usr/share/man/man1/mtx-r410-printer-app.1.gz"
    expect_entry "$app" "-rw-r--r-- ./usr/lib/systemd/system/mtx-r410-printer-app.service"
    dpkg-deb -f "$app" Depends | grep -q 'libpappl1' || fail "$(basename "$app") does not depend on libpappl1"
    # Off by default, like the virtual printer: no maintainer script to enable or start it.
    if dpkg-deb --ctrl-tarfile "$app" | tar -t | grep -Eq 'postinst|prerm|postrm|preinst'; then
      fail "$(basename "$app") has maintainer scripts"
    fi
    dpkg-deb -x "$app" "$unpacked"
    grep -qx 'ExecStart=/usr/bin/mtx-r410-printer-app server .*' "$unpacked/usr/lib/systemd/system/mtx-r410-printer-app.service" ||
      fail "the printer application's unit does not start /usr/bin/mtx-r410-printer-app"
  fi
  installer="$build/packages/mtx-r410-installer_${version}_$arch.deb"
  if [ -e "$installer" ]; then
    unit=usr/lib/systemd/system/install-restart-deletions.service
    expect_entry "$installer" "-rwxr-xr-x ./usr/lib/mtx-r410-installer/install"
    expect_entry "$installer" "-rw-r--r-- ./$unit"
    # Enabled by the package: the put-off deletions run at the next boot without an admin.
    expect_entry "$installer" "lrwxrwxrwx ./usr/lib/systemd/system/sysinit.target.wants/install-restart-deletions.service -> ../install-restart-deletions.service"
    dpkg-deb -x "$installer" "$unpacked"
    grep -qx 'ExecStart=/usr/lib/mtx-r410-installer/install --restart-deletions' "$unpacked/$unit" ||
      fail "the installer's boot unit does not start /usr/lib/mtx-r410-installer/install"
  fi
  driver="$build/packages/mtx-r410-driver-installer_${version}_$arch.deb"
  if [ -e "$driver" ]; then
    expect_entry "$driver" "-rwxr-xr-x ./usr/lib/mtx-r410-driver-installer/Varaset"
    expect_entry "$driver" "lrwxrwxrwx ./usr/bin/Varaset -> ../lib/mtx-r410-driver-installer/Varaset"
    # The Driver folder beside the program holds what its steps install.
    for filter in rastertomtxr410 mtxr410-jpegtojfif; do
      expect_entry "$driver" "-rwxr-xr-x ./usr/lib/mtx-r410-driver-installer/Driver/$filter"
    done
    for file in mtx-r410.ppd 70-mtx-r410.rules; do
      expect_entry "$driver" "-rw-r--r-- ./usr/lib/mtx-r410-driver-installer/Driver/$file"
    done
    policy=usr/share/polkit-1/actions/com.vorn.mtx-r410.varaset.policy
    expect_entry "$driver" "-rw-r--r-- ./$policy"
    dpkg-deb -x "$driver" "$unpacked"
    grep -q '>/usr/lib/mtx-r410-driver-installer/Varaset<' "$unpacked/$policy" ||
      fail "the driver installer's polkit policy does not name /usr/lib/mtx-r410-driver-installer/Varaset"
  fi
  rm -rf "$unpacked"
done

# Co-installable library packages of two architectures ship the same bytes for every
# path they share.
if [ -n "${runtime_of[i386]:-}" ] && [ -n "${runtime_of[amd64]:-}" ]; then
  for kind in runtime dev; do
    declare -n packages="${kind}_of"
    shared="$(join <(dpkg-deb --ctrl-tarfile "${packages[amd64]}" | tar -xO ./md5sums | awk '{print $2, $1}' | sort) \
                   <(dpkg-deb --ctrl-tarfile "${packages[i386]}" | tar -xO ./md5sums | awk '{print $2, $1}' | sort))"
    [ -n "$shared" ] || fail "the $kind packages share no file"
    while read -r path amd64_sum i386_sum; do
      [ "$amd64_sum" = "$i386_sum" ] || fail "$path differs between the amd64 and i386 $kind packages"
    done <<<"$shared"
    unset -n packages
  done
fi

echo "check_packages: lintian"
lintian --allow-root --fail-on error "${debs[@]}" || fail "lintian reports errors"

[ "$failures" -eq 0 ] || { echo "check_packages: $failures problems" >&2; exit 1; }
echo "check_packages: ${#debs[@]} packages checked"
