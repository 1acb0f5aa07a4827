# Compiles every public header, and the unit that instantiates every template, with the strict
# warning flags that teams add to their own builds, as errors. The headers are listed when the
# test runs, so a header added to event/ later is covered without a new configure.
file(GLOB headers RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/event/*.h)
file(GLOB generated_headers RELATIVE ${GENERATED_DIR} ${GENERATED_DIR}/event/*.h)
list(APPEND headers ${generated_headers})
list(SORT headers)
list(JOIN headers ", " header_list)
set(content "")
foreach(header IN LISTS headers)
  string(APPEND content "#include \"${header}\"\n")
endforeach()
string(APPEND content "#include \"${SOURCE_DIR}/tests/headers/instantiations.cpp\"\n")
set(source ${WORK_DIR}/strict_flags.cpp)
file(WRITE ${source} "${content}")

execute_process(
  COMMAND ${CXX} -std=c++${STANDARD} -Wall -Wextra -Wpedantic -Wnon-virtual-dtor -Wshadow
          -Wconversion -Wsign-conversion -Wold-style-cast -Wcast-align -Wdouble-promotion
          -Wzero-as-null-pointer-constant -Werror -I${SOURCE_DIR} -I${GENERATED_DIR} -c ${source}
          -o ${WORK_DIR}/strict_flags.o
  RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "${CXX} warns about one of ${header_list}")
endif()
message(STATUS "${CXX} compiles ${header_list} without a warning")
