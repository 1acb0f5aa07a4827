# Compiles one case of a compile-fail source and checks the outcome: CASE 0 must compile; any
# other case must fail, with EXPECT in the first error the compiler reports.
execute_process(
  COMMAND ${COMPILER} -std=c++17 -fsyntax-only -DCASE=${CASE} -I${INCLUDE} ${SOURCE}
  RESULT_VARIABLE status
  OUTPUT_VARIABLE output
  ERROR_VARIABLE output)
if(CASE EQUAL 0)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "the control case does not compile:\n${output}")
  endif()
  return()
endif()
if(status EQUAL 0)
  message(FATAL_ERROR "case ${CASE} compiled, but must fail with: ${EXPECT}")
endif()
string(REGEX MATCH "error[^\n]*" first "${output}")
string(FIND "${first}" "${EXPECT}" found)
if(found EQUAL -1)
  message(FATAL_ERROR "the first error of case ${CASE} is not \"${EXPECT}\":\n${output}")
endif()
