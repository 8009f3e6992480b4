# The network dialog: the printer's Ethernet settings read from and written to its web
# page over HTTP (libcurl). Included by CMakeLists.txt beside this file.
find_package(CURL REQUIRED)

add_library(configurator_network STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/mtxr410_networkparam.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/network_dialog_routines.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/network_http.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/network_params.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/linux/http_transport.cpp)
target_include_directories(configurator_network PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(configurator_network PUBLIC desktop Qt6::Widgets CURL::libcurl)
