# Varaset.exe, the driver installer on Windows: the installation flow shared with Linux
# (driver_installer/installation.cpp) over the Windows port in driver_installer/windows,
# the window from the shared description, and a manifest that asks for administrator
# rights. The "Driver" folder beside it holds the printer's package: the INF, its GPD and
# the port script.
set(driver_installer ${PROJECT_SOURCE_DIR}/driver_installer)

add_library(varaset_windows STATIC ${driver_installer}/installation.cpp
  ${driver_installer}/windows/exec_cmd_windows.cpp ${driver_installer}/windows/command_line.cpp
  ${driver_installer}/windows/is_win64.cpp ${driver_installer}/windows/windows_driver_platform.cpp)
target_include_directories(varaset_windows PUBLIC ${driver_installer})
target_link_libraries(varaset_windows PUBLIC desktop_win32)

add_executable(Varaset WIN32 ${driver_installer}/windows/main.cpp ${driver_installer}/windows/instalador_win32.cpp
  ${driver_installer}/windows/varaset.rc)
target_link_libraries(Varaset PRIVATE varaset_windows desktop_win32 comctl32 gdi32 user32)
# windres finds the manifest named in the resource script through the include folders.
target_include_directories(Varaset PRIVATE ${driver_installer}/windows)
set_source_files_properties(${driver_installer}/windows/varaset.rc PROPERTIES
  OBJECT_DEPENDS ${driver_installer}/windows/varaset.manifest)

set(varaset_driver_files ${driver_installer}/windows/Driver/RCP80EN.inf ${driver_installer}/windows/Driver/MTXR410.GPD
  ${driver_installer}/windows/Driver/prnport.vbs)
add_custom_target(varaset_driver_folder
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/bin/Driver
  COMMAND ${CMAKE_COMMAND} -E copy_if_different ${varaset_driver_files} ${CMAKE_BINARY_DIR}/bin/Driver
  DEPENDS ${varaset_driver_files}
  COMMENT "Driver folder beside Varaset.exe: INF, GPD and port script")
add_dependencies(Varaset varaset_driver_folder)
