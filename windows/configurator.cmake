# Olvane.exe: the configurator's windows on Win32 from the shared window description,
# its shared routines (configuration commands, monitor, settings and network dialog
# handlers, the page and form rules), and the Windows side of its platform seams: USB
# detection through SetupAPI and the registry, COM port presence, Cupom.txt, and HTTP on
# WinHTTP. Included by windows/CMakeLists.txt.
set(configurator_dir ${PROJECT_SOURCE_DIR}/configurator)

# Everything but the program's entry, so that tests link the same units.
add_library(configurator_win32 STATIC
  ${configurator_dir}/config_functions.cpp
  ${configurator_dir}/printer_presence.cpp
  ${configurator_dir}/main_window_routines.cpp
  ${configurator_dir}/network_dialog_routines.cpp
  ${configurator_dir}/network_http.cpp
  ${configurator_dir}/network_params.cpp
  ${configurator_dir}/win32/usb_detect.cpp
  ${configurator_dir}/win32/serial_port_presence.cpp
  ${configurator_dir}/win32/regular_file.cpp
  ${configurator_dir}/win32/http_transport.cpp
  ${configurator_dir}/win32/command_line.cpp
  ${configurator_dir}/win32/described_window.cpp
  ${configurator_dir}/win32/network_dialog.cpp
  ${configurator_dir}/win32/main_window.cpp)
target_include_directories(configurator_win32 PUBLIC ${configurator_dir} ${PROJECT_SOURCE_DIR}/desktop)
target_link_libraries(configurator_win32 PUBLIC desktop_win32 ostrel_binding winhttp setupapi advapi32 comctl32)

enable_language(RC)
add_executable(Olvane WIN32 ${configurator_dir}/win32/main.cpp ${configurator_dir}/win32/olvane.rc)
target_include_directories(Olvane PRIVATE ${configurator_dir}/win32)
target_link_libraries(Olvane PRIVATE configurator_win32)
