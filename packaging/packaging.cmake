# Install rules of everything the project ships, the Debian packages (CPack) and the API
# reference. Each tool's rules apply only when its target is part of the build.
include(${CMAKE_CURRENT_LIST_DIR}/cmake/sdk.cmake)
