# The SDK as application developers get it: the shared library with its SONAME link
# (runtime), and the link-time name, the header, a pkg-config file and a CMake package
# (dev). The CMake package finds its prefix from its own place, so a tree installed
# anywhere, or moved, still works.
include(CMakePackageConfigHelpers)

# The runtime package is named after the library's SONAME, libOstrel.so.N.
ostrel_package(runtime libostrel${PROJECT_VERSION_MAJOR} libs
  "printer SDK for the MTX-R410 receipt printer (shared library)"
  "Ostrel drives one MTX-R410 over USB, a serial line or TCP: it turns C calls
into ESC/POS receipt commands, CPCL and TSPL label commands and bitmap prints,
reads the printer's real-time status back and logs every step.
.
This package holds the shared library and a udev rule that lets the user at
the seat and the lp group open the printer on USB.")
ostrel_package(dev libostrel-dev libdevel
  "printer SDK for the MTX-R410 receipt printer (development files)"
  "Ostrel drives one MTX-R410 over USB, a serial line or TCP: it turns C calls
into ESC/POS receipt commands, CPCL and TSPL label commands and bitmap prints,
reads the printer's real-time status back and logs every step.
.
This package holds the header ostrel.h, the link-time library name, the
pkg-config file ostrel.pc and the CMake package (find_package(Ostrel) gives
Ostrel::Ostrel).")

install(TARGETS Ostrel EXPORT OstrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

set(OSTREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ostrel)
install(EXPORT OstrelTargets NAMESPACE Ostrel:: DESTINATION ${OSTREL_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${OSTREL_PACKAGING_DIR}/sdk/OstrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/OstrelConfig.cmake
  INSTALL_DESTINATION ${OSTREL_CMAKE_DIR})
# A 1.x application runs on any later 1.y; the version file also refuses a library of the
# other word size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/OstrelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/OstrelConfig.cmake ${PROJECT_BINARY_DIR}/packaging/OstrelConfigVersion.cmake
  DESTINATION ${OSTREL_CMAKE_DIR} COMPONENT dev)

# The pkg-config file names its prefix: it is written when it is installed.
ostrel_install_configured(${OSTREL_PACKAGING_DIR}/sdk/ostrel.pc.in ${CMAKE_INSTALL_LIBDIR}/pkgconfig ostrel.pc dev)

# Lets the seat's user and the lp group open the printer on USB without root.
install(FILES ${OSTREL_PACKAGING_DIR}/udev/70-mtx-r410.rules DESTINATION ${OSTREL_UDEV_RULES_DIR} COMPONENT runtime)
