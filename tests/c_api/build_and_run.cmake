file(REMOVE_RECURSE ${STAGE})
foreach(component runtime dev)
  execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${STAGE} --component ${component}
    RESULT_VARIABLE result OUTPUT_QUIET)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "installing the SDK into ${STAGE} failed")
  endif()
endforeach()
set(libdir ${STAGE}/${LIBDIR})
separate_arguments(cflags UNIX_COMMAND "${CFLAGS}")
execute_process(
  COMMAND ${CC} ${cflags} -std=c99 -pedantic -Wall -Wextra -Werror
    -I${STAGE}/include ${SOURCE} -L${libdir} -lOstrel -lpthread -Wl,-rpath,${libdir}
    -o ${STAGE}/session_check
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the C program does not build against the installed ostrel.h")
endif()
execute_process(COMMAND ${EMULATOR} ${STAGE}/session_check RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "the C program failed: ${result}")
endif()
