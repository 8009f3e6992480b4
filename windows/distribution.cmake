# The Windows distribution: the project's own installer delivering the project's own
# tools, as the folder <build>/distribution/MTX-R410 and its zip beside it. install.exe
# installs Olvane.exe (when the configurator is part of the build), Tillbell.exe and
# Ostrel.dll beside them, the README as the manual, and their desktop and Start-menu links.
# Included after the other tools' files, so that their targets are known here.
set(distribution_dir ${CMAKE_BINARY_DIR}/distribution)
set(distribution_folder ${distribution_dir}/MTX-R410)

set(distribution_programs Tillbell)
if(TARGET Olvane)
  list(PREPEND distribution_programs Olvane)
endif()

# The script names every program for both kinds of link, and the manual in the Start menu.
set(distribution_links "")
foreach(program IN LISTS distribution_programs)
  string(APPEND distribution_links "\\${program}.exe\r\n")
endforeach()
string(CONCAT distribution_script
  "[Install]\r\nFerramentas MTXR V1.0\r\n"
  "[Desktop]\r\n" "${distribution_links}"
  "[Start]\r\n" "${distribution_links}" "\\Manual.txt\r\n")
file(GENERATE OUTPUT ${distribution_dir}/install.ini CONTENT "${distribution_script}")

set(distribution_files $<TARGET_FILE:install_exe> $<TARGET_FILE:Ostrel>)
foreach(program IN LISTS distribution_programs)
  list(APPEND distribution_files $<TARGET_FILE:${program}>)
endforeach()
# What is delivered carries no debugging sections.
set(distribution_stripped install.exe Ostrel.dll)
foreach(program IN LISTS distribution_programs)
  list(APPEND distribution_stripped ${program}.exe)
endforeach()
list(TRANSFORM distribution_stripped PREPEND ${distribution_folder}/)

add_custom_command(OUTPUT ${distribution_dir}/MTX-R410.zip
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${distribution_folder} ${distribution_dir}/MTX-R410.zip
  COMMAND ${CMAKE_COMMAND} -E make_directory ${distribution_folder}
  COMMAND ${CMAKE_COMMAND} -E copy ${distribution_files} ${distribution_folder}
  COMMAND ${CMAKE_STRIP} --strip-debug ${distribution_stripped}
  COMMAND ${CMAKE_COMMAND} -E copy ${distribution_dir}/install.ini ${distribution_folder}/install.ini
  COMMAND ${CMAKE_COMMAND} -E copy ${PROJECT_SOURCE_DIR}/README.md ${distribution_folder}/Manual.txt
  COMMAND ${CMAKE_COMMAND} -E chdir ${distribution_dir} ${CMAKE_COMMAND} -E tar cf MTX-R410.zip --format=zip MTX-R410
  DEPENDS install_exe Ostrel ${distribution_programs} ${distribution_dir}/install.ini ${PROJECT_SOURCE_DIR}/README.md
  COMMENT "The Windows distribution in ${distribution_folder} and MTX-R410.zip"
  VERBATIM)
add_custom_target(distribution ALL DEPENDS ${distribution_dir}/MTX-R410.zip)
