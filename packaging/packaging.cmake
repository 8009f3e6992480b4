# Install rules of everything the project ships, the Debian packages (CPack) and the API
# reference.
set(OSTREL_PACKAGING_DIR ${CMAKE_CURRENT_LIST_DIR})
include(${OSTREL_PACKAGING_DIR}/cmake/components.cmake)
include(${OSTREL_PACKAGING_DIR}/cmake/configured_install.cmake)
include(${OSTREL_PACKAGING_DIR}/cmake/sdk.cmake)
include(${OSTREL_PACKAGING_DIR}/cmake/tools.cmake)
include(${OSTREL_PACKAGING_DIR}/cmake/printer_app.cmake)
include(${OSTREL_PACKAGING_DIR}/cmake/debian.cmake)
include(${OSTREL_PACKAGING_DIR}/cmake/api_reference.cmake)
