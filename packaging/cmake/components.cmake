# One Debian package per install component. ostrel_package(COMPONENT PACKAGE SECTION
# SUMMARY DESCRIPTION) names the component's package and gives it the documents every
# package carries (/usr/share/doc/PACKAGE: copyright, changelog). The packages are listed
# in OSTREL_PACKAGED_COMPONENTS, in the order of the calls.
set(OSTREL_PACKAGED_COMPONENTS "")

# The changelog goes in compressed without a time stamp, so that the i386 and amd64
# packages of one library hold the same bytes.
set(OSTREL_CHANGELOG ${PROJECT_BINARY_DIR}/packaging/changelog.gz)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging)
execute_process(COMMAND gzip -9nc ${OSTREL_PACKAGING_DIR}/debian/changelog
  OUTPUT_FILE ${OSTREL_CHANGELOG} RESULT_VARIABLE gzip_result)
if(NOT gzip_result EQUAL 0)
  message(FATAL_ERROR "gzip could not compress ${OSTREL_PACKAGING_DIR}/debian/changelog")
endif()
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${OSTREL_PACKAGING_DIR}/debian/changelog)

macro(ostrel_package component package section summary description)
  string(TOUPPER ${component} _upper)
  list(APPEND OSTREL_PACKAGED_COMPONENTS ${component})
  set(OSTREL_PACKAGE_${component} ${package})
  set(CPACK_DEBIAN_${_upper}_PACKAGE_NAME ${package})
  set(CPACK_DEBIAN_${_upper}_PACKAGE_SECTION ${section})
  set(CPACK_COMPONENT_${_upper}_DESCRIPTION "${summary}\n${description}")
  install(FILES ${OSTREL_PACKAGING_DIR}/debian/copyright ${OSTREL_CHANGELOG}
    DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
endmacro()
