# install.exe: the installer's engine (shared with Linux), its platform on the Windows
# registry, shell and kernel, and its windows on Win32 from their shared description.
set(installer_dir ${PROJECT_SOURCE_DIR}/installer)
add_library(installer_windows STATIC
  ${installer_dir}/u_compiler.cpp ${installer_dir}/u_log.cpp ${installer_dir}/uninstall_registry.cpp
  ${installer_dir}/u_io.cpp ${installer_dir}/section_actions.cpp ${installer_dir}/u_install.cpp
  ${installer_dir}/console_view.cpp
  ${installer_dir}/windows/host_files.cpp ${installer_dir}/windows/wide_text.cpp ${installer_dir}/windows/safe_files.cpp
  ${installer_dir}/windows/windows_registry.cpp ${installer_dir}/windows/font_registration.cpp
  ${installer_dir}/windows/windows_open_folder.cpp ${installer_dir}/windows/windows_files.cpp
  ${installer_dir}/windows/shell_links.cpp ${installer_dir}/windows/windows_programs.cpp
  ${installer_dir}/windows/windows_system.cpp ${installer_dir}/windows/windows_folders.cpp
  ${installer_dir}/windows/windows_platform.cpp)
target_include_directories(installer_windows PUBLIC ${installer_dir} ${PROJECT_SOURCE_DIR}/desktop)
target_compile_definitions(installer_windows PUBLIC WIN32_LEAN_AND_MEAN NOMINMAX _WIN32_WINNT=0x0601 UNICODE _UNICODE)
target_link_libraries(installer_windows PUBLIC advapi32 shell32 ole32 uuid shlwapi bcrypt gdi32 user32 ntdll)

# CMake keeps the target name "install" for itself; the program is still install.exe.
add_executable(install_exe WIN32 ${installer_dir}/win32/main.cpp ${installer_dir}/win32/install_windows.cpp
  ${installer_dir}/win32/confirmation_dialog.cpp ${installer_dir}/win32/install.rc)
set_target_properties(install_exe PROPERTIES OUTPUT_NAME install)
target_link_libraries(install_exe PRIVATE installer_windows desktop_win32 comctl32)
# windres finds the manifest named in the resource script through the include folders.
target_include_directories(install_exe PRIVATE ${installer_dir}/win32)
set_source_files_properties(${installer_dir}/win32/install.rc PROPERTIES OBJECT_DEPENDS ${installer_dir}/win32/install.manifest)
