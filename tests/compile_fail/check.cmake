# Compiles one case of a compile-fail source and checks the outcome: CASE 0 must compile; any
# other case must fail with exactly one error, which says EXPECT.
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
string(REGEX MATCHALL "error:[^\n]*" errors "${output}")
list(LENGTH errors count)
string(FIND "${errors}" "${EXPECT}" found)
if(NOT count EQUAL 1 OR found EQUAL -1)
  message(FATAL_ERROR "case ${CASE} must fail with the one error \"${EXPECT}\":\n${output}")
endif()
