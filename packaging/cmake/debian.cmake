# Debian packages of the build tree, one per component: run `cpack -G DEB` in the build
# folder (tests/packaging/check_packages.sh does, and checks them). The native tree gives
# the SDK's runtime and -dev packages and the tools; the i386 tree the SDK's two packages
# for i386. Dependencies on other packages come from dpkg-shlibdeps; those between our
# own packages from the component dependencies below.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME mtx-r410)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "MTX-R410 software")
set(CPACK_PACKAGE_DIRECTORY ${PROJECT_BINARY_DIR}/packages)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "MTX-R410 packaging <packaging@mtx-r410.example.org>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
# Files that name their own prefix (ostrel.pc, the systemd unit) are written at install
# time: the packages' installs must run with the prefix /usr, into a staging DESTDIR.
set(CPACK_SET_DESTDIR ON)
set(CPACK_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

# The word size of the tree decides the architecture (the i386 tree is built on amd64).
execute_process(COMMAND dpkg-architecture -t ${CMAKE_LIBRARY_ARCHITECTURE} -qDEB_HOST_ARCH
  OUTPUT_VARIABLE CPACK_DEBIAN_PACKAGE_ARCHITECTURE OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
set(CPACK_PROJECT_CONFIG_FILE ${OSTREL_PACKAGING_DIR}/cmake/cpack_environment.cmake)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL ${OSTREL_PACKAGED_COMPONENTS})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The tools link libOstrel.so.1 of this tree, which no installed package provides yet:
# dpkg-shlibdeps finds it here and the component dependency names its package.
get_target_property(ostrel_build_dir Ostrel BINARY_DIR)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS_PRIVATE_DIRS ${ostrel_build_dir})
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS ON)
set(CPACK_DEBIAN_PACKAGE_GENERATE_SHLIBS_POLICY ">=")
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
# The loader's cache is rebuilt once after every package that changes the library.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_CONTROL_EXTRA ${OSTREL_PACKAGING_DIR}/debian/triggers)
set(CPACK_COMPONENT_DEV_DEPENDS runtime)
set(CPACK_COMPONENT_CONFIGURATOR_DEPENDS runtime)
set(CPACK_COMPONENT_DRAWER_TESTER_DEPENDS runtime)
# The SDK draws the lines its character tables do not hold in fonts fontconfig finds, data
# files no linked library names: Noto for most scripts and DejaVu; the CJK fonts are
# large, so they are recommended (without them Han, kana and Hangul print as
# missing-glyph boxes, unless another font of them is installed).
set(CPACK_DEBIAN_RUNTIME_PACKAGE_DEPENDS "fonts-noto-core, fonts-dejavu-core")
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS "fonts-noto-cjk")
# The virtual printer draws text with DejaVu Sans Mono, a data file that no linked library
# tells dpkg-shlibdeps about.
set(CPACK_DEBIAN_VIRTUAL_PRINTER_PACKAGE_DEPENDS fonts-dejavu-core)
# The driver installer's steps run CUPS's lpadmin and udevadm, and a queue needs CUPS's
# own filters to turn PDF and pictures into raster: programs, not linked libraries.
# Started by a user, it runs itself through pkexec.
set(CPACK_DEBIAN_DRIVER_INSTALLER_PACKAGE_DEPENDS "cups, cups-client, cups-filters, poppler-utils, udev, pkexec | policykit-1")

# The library and its development files install side by side for i386 and amd64
# (Multi-Arch: same). This CMake's CPack writes no Multi-Arch field, so the field rides
# on the line of the section.
foreach(component RUNTIME DEV)
  string(APPEND CPACK_DEBIAN_${component}_PACKAGE_SECTION "\nMulti-Arch: same")
endforeach()

include(CPack)
