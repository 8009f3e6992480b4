# Turns Doxygen's man pages into pages that open from anywhere and render whole:
# - Doxygen writes each function's page as a ".so man3/GROUP.3" line, which man resolves
#   against the current folder: every such page becomes a symbolic link to its group's page
#   (what Debian's packages ship too);
# - a text line that starts with an apostrophe (a quoted printer command) reads as a troff
#   control line and vanishes: it gets the zero-width escape \& in front.
# Then writes the installed copy: pages compressed without a time stamp (so the i386 and amd64
# -dev packages hold the same bytes), links to the compressed pages.
#   cmake -DMAN_DIR=DIR -DINSTALL_DIR=DIR -P man_pages.cmake
file(REMOVE_RECURSE ${INSTALL_DIR})
file(MAKE_DIRECTORY ${INSTALL_DIR})
file(GLOB pages RELATIVE ${MAN_DIR} ${MAN_DIR}/*.3)
foreach(page ${pages})
  file(READ ${MAN_DIR}/${page} text)
  if(text MATCHES "^\\.so man3/([^/\n]+\\.3)\n?$")
    set(target ${CMAKE_MATCH_1})
    if(NOT EXISTS ${MAN_DIR}/${target})
      message(FATAL_ERROR "${page} includes ${target}, which Doxygen did not write")
    endif()
    file(REMOVE ${MAN_DIR}/${page})
    file(CREATE_LINK ${target} ${MAN_DIR}/${page} SYMBOLIC)
    file(CREATE_LINK ${target}.gz ${INSTALL_DIR}/${page}.gz SYMBOLIC)
  else()
    string(REGEX REPLACE "\n'" "\n\\\\&'" text "${text}")
    file(WRITE ${MAN_DIR}/${page} "${text}")
    execute_process(COMMAND gzip -9nc ${MAN_DIR}/${page} OUTPUT_FILE ${INSTALL_DIR}/${page}.gz
      RESULT_VARIABLE result)
    if(NOT result EQUAL 0)
      message(FATAL_ERROR "gzip could not compress ${page}")
    endif()
  endif()
endforeach()
