# Compiles and runs the consumer with nothing but the flags that pkg-config gives for event.
set(ENV{PKG_CONFIG_PATH} ${PC_DIR})

include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)

run(${PKG_CONFIG} --modversion event)
if(NOT output STREQUAL EVENT_EXPECTED_VERSION)
  message(FATAL_ERROR "event.pc has version '${output}', the project ${EVENT_EXPECTED_VERSION}")
endif()

run(${PKG_CONFIG} --variable=includedir event)
file(REAL_PATH "${output}" include_dir)
file(REAL_PATH "${INCLUDE_DIR}" expected_include_dir)
if(NOT include_dir STREQUAL expected_include_dir)
  message(FATAL_ERROR "event.pc points to '${include_dir}', not to ${expected_include_dir}")
endif()

run(${PKG_CONFIG} --cflags event)
separate_arguments(cflags UNIX_COMMAND "${output}")
string(REPLACE "." ";" version_parts ${EVENT_EXPECTED_VERSION})
list(GET version_parts 0 major)
list(GET version_parts 1 minor)
list(GET version_parts 2 patch)
run(${CXX} -std=c++17 -Wall -Wextra -Wpedantic -Werror ${cflags} -DEVENT_EXPECTED_MAJOR=${major}
    -DEVENT_EXPECTED_MINOR=${minor} -DEVENT_EXPECTED_PATCH=${patch} ${SOURCE} -o ${OUTPUT})
run(${OUTPUT})
message(STATUS "${output}")
