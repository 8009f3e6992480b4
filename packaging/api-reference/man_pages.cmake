# Turns Doxygen's man pages into pages that open from anywhere and render whole:
# - Doxygen writes each function's page as a ".so man3/GROUP.3" line, which man resolves
#   against the current folder: every such page becomes a symbolic link to its group's page
#   (what Debian's packages ship too);
# - a text line that starts with an apostrophe (a quoted printer command) reads as a troff
#   control line and vanishes: it gets the zero-width escape \& in front.
# - Doxygen links every documented name to its page, the globals, macros and fields of
#   structures too (al.3, idVendor.3, OSTREL_API.3): only the functions of the header keep
#   a page of their name, which a man page's name should be;
# - the front page's Markdown file gets no page.
# Then writes the installed copy: pages compressed without a time stamp (so the i386 and amd64
# -dev packages hold the same bytes), links to the compressed pages.
#   cmake -DMAN_DIR=DIR -DINSTALL_DIR=DIR -DHEADER=ostrel.h -P man_pages.cmake
cmake_minimum_required(VERSION 3.16)
file(REMOVE_RECURSE ${INSTALL_DIR})
file(MAKE_DIRECTORY ${INSTALL_DIR})
file(READ ${HEADER} header)
string(REGEX MATCHALL "OSTREL_API [^;(]*[ *]([A-Za-z_][A-Za-z0-9_]*)\\(" declarations "${header}")
set(functions "")
foreach(declaration ${declarations})
  string(REGEX REPLACE ".*[ *]([A-Za-z_][A-Za-z0-9_]*)\\($" "\\1" function "${declaration}")
  list(APPEND functions ${function})
endforeach()
if(NOT functions)
  message(FATAL_ERROR "no function declarations found in ${HEADER}")
endif()
file(GLOB pages RELATIVE ${MAN_DIR} ${MAN_DIR}/*.3)
foreach(page ${pages})
  # The front page's Markdown file gets a page of its own from Doxygen, which holds nothing.
  if(page MATCHES "\\.md\\.3$")
    file(REMOVE ${MAN_DIR}/${page})
    continue()
  endif()
  file(READ ${MAN_DIR}/${page} text)
  if(text MATCHES "^\\.so man3/([^/\n]+\\.3)\n?$")
    set(target ${CMAKE_MATCH_1})
    string(REGEX REPLACE "\\.3$" "" name "${page}")
    if(NOT name IN_LIST functions)
      file(REMOVE ${MAN_DIR}/${page})
      continue()
    endif()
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
