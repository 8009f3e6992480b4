# One Debian package per install component. ostrel_package(COMPONENT PACKAGE SECTION
# SUMMARY DESCRIPTION) names the component's package and gives it the documents every
# package carries (/usr/share/doc/PACKAGE: copyright, changelog). The packages are listed
# in OSTREL_PACKAGED_COMPONENTS, in the order of the calls.
set(OSTREL_PACKAGED_COMPONENTS "")

# ostrel_compress(FILE VARIABLE): FILE compressed as Debian keeps documents and manual
# pages, without a time stamp, so that the i386 and amd64 packages of one library hold the
# same bytes. VARIABLE names the compressed copy in the build tree.
function(ostrel_compress file variable)
  get_filename_component(name ${file} NAME)
  set(compressed ${PROJECT_BINARY_DIR}/packaging/compressed/${name}.gz)
  file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/packaging/compressed)
  execute_process(COMMAND gzip -9nc ${file} OUTPUT_FILE ${compressed} RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "gzip could not compress ${file}")
  endif()
  set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${file})
  set(${variable} ${compressed} PARENT_SCOPE)
endfunction()

ostrel_compress(${OSTREL_PACKAGING_DIR}/debian/changelog OSTREL_CHANGELOG)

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
