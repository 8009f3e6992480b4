# Ostrel.dll and its import library, from the SDK's sources with the Windows units of
# device/windows, graphics/windows and text_layout/windows in place of the POSIX, libusb, libpng and libjpeg
# ones; and the desktop tools' binding over it.
file(GLOB OSTREL_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_SOURCE_DIR}/device/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/escpos/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/graphics/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/label/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/device/windows/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/escpos/windows/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/graphics/windows/*.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text_layout/normal_form_common.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/text_layout/windows/*.cpp)
foreach(posix_unit device/net.cpp device/serial.cpp device/usb.cpp device/usb_discovery.cpp device/log.cpp
                   escpos/code_table_decoder.cpp
                   graphics/file_input.cpp graphics/png_source.cpp graphics/jpeg_source.cpp)
  list(REMOVE_ITEM OSTREL_SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/${posix_unit})
endforeach()

add_library(Ostrel SHARED ${OSTREL_SOURCES})
set_target_properties(Ostrel PROPERTIES
  PREFIX ""
  IMPORT_PREFIX ""
  PUBLIC_HEADER ${CMAKE_CURRENT_SOURCE_DIR}/include/ostrel.h)
target_compile_definitions(Ostrel PRIVATE OSTREL_BUILDING_LIBRARY __USE_MINGW_ANSI_STDIO=1 WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_include_directories(Ostrel
  PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/include
  PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(Ostrel PRIVATE ws2_32 setupapi windowscodecs ole32 normaliz)

# The desktop tools' binding, linked into each tool over Ostrel.dll.
add_library(ostrel_binding STATIC binding/port_name.cpp binding/printer_option.cpp binding/tool_binding.cpp
  binding/windows/serial_device.cpp binding/windows/socket_connect.cpp)
target_compile_definitions(ostrel_binding PRIVATE WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601)
target_include_directories(ostrel_binding
  PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/binding
  PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})
target_link_libraries(ostrel_binding PUBLIC Ostrel PRIVATE ws2_32)
