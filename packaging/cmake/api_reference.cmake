# The API reference of the SDK (HTML and man pages of section 3) from ostrel.h, with
# Doxygen, built with the tree: BUILD/api-reference/html/index.html, and
# BUILD/api-reference/man/man3/FUNCTION.3 for man. The -dev package installs the man pages.
find_package(Doxygen)
if(NOT DOXYGEN_FOUND)
  message(STATUS "No Doxygen: no API reference, and no man pages in the -dev package")
  return()
endif()

set(reference ${PROJECT_BINARY_DIR}/api-reference)
configure_file(${OSTREL_PACKAGING_DIR}/api-reference/Doxyfile.in ${reference}/Doxyfile @ONLY)

# The pages carry the date of the release (the changelog's), not of the build, so that
# every build of one version writes the same pages.
file(STRINGS ${OSTREL_PACKAGING_DIR}/debian/changelog trailer REGEX "^ -- .*>  " LIMIT_COUNT 1)
string(REGEX REPLACE "^ -- .*>  " "" release_date "${trailer}")
execute_process(COMMAND date -d "${release_date}" +%s OUTPUT_VARIABLE release_epoch
  OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "no release date in packaging/debian/changelog")
endif()
set_property(DIRECTORY ${PROJECT_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${OSTREL_PACKAGING_DIR}/debian/changelog)

# Doxygen writes into its folders without clearing them, and the function pages become
# links: start from empty folders so that a page never overwrites a link's target.
add_custom_command(OUTPUT ${reference}/reference.stamp
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${reference}/html ${reference}/man ${reference}/installed-man
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch} $<TARGET_FILE:Doxygen::doxygen> ${reference}/Doxyfile
  COMMAND ${CMAKE_COMMAND} -DMAN_DIR=${reference}/man/man3 -DINSTALL_DIR=${reference}/installed-man/man3
    -DHEADER=${PROJECT_SOURCE_DIR}/sdk/include/ostrel.h -P ${OSTREL_PACKAGING_DIR}/api-reference/man_pages.cmake
  COMMAND ${CMAKE_COMMAND} -E touch ${reference}/reference.stamp
  DEPENDS ${PROJECT_SOURCE_DIR}/sdk/include/ostrel.h ${OSTREL_PACKAGING_DIR}/api-reference/doc_comments.awk
    ${OSTREL_PACKAGING_DIR}/api-reference/main_page.md ${PROJECT_SOURCE_DIR}/examples/application/ticket.c
    ${reference}/Doxyfile ${OSTREL_PACKAGING_DIR}/api-reference/man_pages.cmake
  COMMENT "API reference of ostrel.h in ${reference}"
  VERBATIM)
add_custom_target(api_reference ALL DEPENDS ${reference}/reference.stamp)

install(DIRECTORY ${reference}/installed-man/ DESTINATION ${CMAKE_INSTALL_MANDIR} COMPONENT dev)

if(NOT OSTREL_FUZZ)
  add_test(NAME api_reference_man_pages_open
    COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/man_pages_open.sh
      --build ${PROJECT_BINARY_DIR} --stage ${PROJECT_BINARY_DIR}/api-reference/man-stage)
  add_test(NAME api_reference_pages_clean
    COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/api_reference_pages.sh
      --build ${PROJECT_BINARY_DIR} --header ${PROJECT_SOURCE_DIR}/sdk/include/ostrel.h)
endif()
