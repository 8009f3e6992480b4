# Runs a fuzz target as a smoke run does, on a seed folder holding one input, and requires
# what a finding must give: a failed run, the expected report and the input kept as a
# crash file.
#   cmake -DTARGET=PROGRAM -DINPUT=BYTES_IN_HEX -DREPORT=REGEX -DWORK=DIR -P check_fatal_report.cmake
file(REMOVE_RECURSE ${WORK})
file(MAKE_DIRECTORY ${WORK}/seeds ${WORK}/corpus ${WORK}/artifacts)
string(REGEX REPLACE "([0-9a-fA-F][0-9a-fA-F])" "\\\\x\\1" escaped "${INPUT}")
# file(WRITE) cannot write arbitrary bytes; printf can.
execute_process(COMMAND printf "${escaped}" OUTPUT_FILE ${WORK}/seeds/input)
execute_process(
  COMMAND ${TARGET} -runs=0 -artifact_prefix=${WORK}/artifacts/ ${WORK}/corpus ${WORK}/seeds
  RESULT_VARIABLE result OUTPUT_VARIABLE output ERROR_VARIABLE output)
if(result EQUAL 0)
  message(FATAL_ERROR "the run passed although the input is a finding:\n${output}")
endif()
if(NOT output MATCHES "${REPORT}")
  message(FATAL_ERROR "the run did not report /${REPORT}/:\n${output}")
endif()
file(GLOB crashes ${WORK}/artifacts/crash-*)
if(NOT crashes)
  message(FATAL_ERROR "the run left no crash file:\n${output}")
endif()
file(READ ${WORK}/seeds/input seed HEX)
list(GET crashes 0 crash)
file(READ ${crash} kept HEX)
if(NOT kept STREQUAL seed)
  message(FATAL_ERROR "the crash file holds ${kept}, not the input ${seed}")
endif()
