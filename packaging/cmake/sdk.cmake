# The SDK as application developers get it: the shared library with its SONAME link
# (runtime), and the link-time name, the header, a pkg-config file and a CMake package
# (dev). The CMake package finds its prefix from its own place, so a tree installed
# anywhere, or moved, still works.
include(CMakePackageConfigHelpers)

install(TARGETS Ostrel EXPORT OstrelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR} COMPONENT runtime NAMELINK_COMPONENT dev
  PUBLIC_HEADER DESTINATION ${CMAKE_INSTALL_INCLUDEDIR} COMPONENT dev)

set(OSTREL_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/Ostrel)
install(EXPORT OstrelTargets NAMESPACE Ostrel:: DESTINATION ${OSTREL_CMAKE_DIR} COMPONENT dev)
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/../sdk/OstrelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/packaging/OstrelConfig.cmake
  INSTALL_DESTINATION ${OSTREL_CMAKE_DIR})
# A 1.x application runs on any later 1.y; the version file also refuses a library of the
# other word size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/packaging/OstrelConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/packaging/OstrelConfig.cmake ${PROJECT_BINARY_DIR}/packaging/OstrelConfigVersion.cmake
  DESTINATION ${OSTREL_CMAKE_DIR} COMPONENT dev)

# The pkg-config file names its prefix, so it is written when it is installed: with the
# prefix of that install (cmake --install --prefix, or /usr in the packages).
install(CODE "
  set(OSTREL_PREFIX \"\${CMAKE_INSTALL_PREFIX}\")
  set(OSTREL_LIBDIR \"${CMAKE_INSTALL_LIBDIR}\")
  set(OSTREL_INCLUDEDIR \"${CMAKE_INSTALL_INCLUDEDIR}\")
  set(OSTREL_VERSION \"${PROJECT_VERSION}\")
  set(pc_file \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBDIR}/pkgconfig/ostrel.pc\")
  message(STATUS \"Installing: \${pc_file}\")
  configure_file(\"${CMAKE_CURRENT_LIST_DIR}/../sdk/ostrel.pc.in\" \"\${pc_file}\" @ONLY)
  " COMPONENT dev)

# Lets the seat's user and the lp group open the printer on USB without root.
install(FILES ${CMAKE_CURRENT_LIST_DIR}/../udev/70-mtx-r410.rules DESTINATION ${OSTREL_UDEV_RULES_DIR} COMPONENT runtime)
