# The API reference of the SDK (HTML and man pages of section 3) from ostrel.h, with
# Doxygen: cmake --build BUILD --target api_reference, then open
# BUILD/api-reference/html/index.html or man BUILD/api-reference/man/man3/OpenPort.3.
find_package(Doxygen)
if(DOXYGEN_FOUND)
  configure_file(${OSTREL_PACKAGING_DIR}/api-reference/Doxyfile.in ${PROJECT_BINARY_DIR}/api-reference/Doxyfile @ONLY)
  add_custom_target(api_reference
    COMMAND Doxygen::doxygen ${PROJECT_BINARY_DIR}/api-reference/Doxyfile
    DEPENDS ${PROJECT_SOURCE_DIR}/sdk/include/ostrel.h ${OSTREL_PACKAGING_DIR}/api-reference/doc_comments.awk
    COMMENT "API reference of ostrel.h in ${PROJECT_BINARY_DIR}/api-reference"
    VERBATIM)
endif()
