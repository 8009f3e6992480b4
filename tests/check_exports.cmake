# Compares the dynamic symbols that LIBRARY defines with the names that HEADER exports
# (every declaration line that starts with OSTREL_API).
# A Windows DLL (OBJDUMP given) lists its names in its export table; a shared object
# in its dynamic symbols.
set(exported "")
if(DEFINED OBJDUMP)
  execute_process(COMMAND ${OBJDUMP} -p ${LIBRARY}
    OUTPUT_VARIABLE dump_output RESULT_VARIABLE dump_result)
  if(NOT dump_result EQUAL 0)
    message(FATAL_ERROR "${OBJDUMP} failed on ${LIBRARY}")
  endif()
  string(REGEX REPLACE ".*\\[Ordinal/Name Pointer\\] Table\n" "" dump_output "${dump_output}")
  string(REGEX REPLACE "\n\n.*" "" dump_output "${dump_output}")
  string(REPLACE "\n" ";" dump_lines "${dump_output}")
  foreach(line ${dump_lines})
    if(line MATCHES "\\[ *[0-9]+\\] ([A-Za-z_][A-Za-z0-9_]*)$")
      list(APPEND exported ${CMAKE_MATCH_1})
    endif()
  endforeach()
else()
  execute_process(COMMAND nm -D --defined-only ${LIBRARY}
    OUTPUT_VARIABLE nm_output RESULT_VARIABLE nm_result)
  if(NOT nm_result EQUAL 0)
    message(FATAL_ERROR "nm failed on ${LIBRARY}")
  endif()

  string(REPLACE "\n" ";" nm_lines "${nm_output}")
  foreach(line ${nm_lines})
    if(line MATCHES "^[0-9a-fA-F]* *[TDBRVWGS] ([A-Za-z_][A-Za-z0-9_]*)$")
      set(name ${CMAKE_MATCH_1})
      # The sanitizers add their own bookkeeping symbols next to each global.
      if(NOT name MATCHES "^__(odr_)?asan")
        list(APPEND exported ${name})
      endif()
    endif()
  endforeach()
  # Symbols the toolchain adds to every shared object.
  list(REMOVE_ITEM exported _init _fini _edata _end __bss_start)
endif()
list(REMOVE_DUPLICATES exported)
list(SORT exported)

file(STRINGS ${HEADER} header_lines REGEX "^OSTREL_API ")
set(declared "")
foreach(line ${header_lines})
  # The declared name is the identifier right before "(", "[" or ";".
  if(line MATCHES "([A-Za-z_][A-Za-z0-9_]*) *(\\(|\\[|;)")
    list(APPEND declared ${CMAKE_MATCH_1})
  endif()
endforeach()
list(REMOVE_DUPLICATES declared)
list(SORT declared)

set(missing ${declared})
list(REMOVE_ITEM missing ${exported})
set(extra ${exported})
list(REMOVE_ITEM extra ${declared})
if(missing OR extra)
  message(FATAL_ERROR "Exports differ from ostrel.h.\n  declared, not exported: ${missing}\n  exported, not declared: ${extra}")
endif()
list(LENGTH exported count)
message(STATUS "${count} exported symbols match ostrel.h")
