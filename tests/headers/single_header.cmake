# Builds each program that PROGRAMS (a glob) names with nothing of the library but
# single_include/event.h, under -Wall -Wextra -Wpedantic as errors, and runs it. A program that
# includes "event/event.h", "event/queue.h" or any other header of event/ finds a shim there that
# includes the single header, so the examples build unchanged.
file(REMOVE_RECURSE ${WORK_DIR})
file(GLOB headers RELATIVE ${SOURCE_DIR}/event ${SOURCE_DIR}/event/*.h)
foreach(header IN LISTS headers ITEMS version.h)
  file(WRITE ${WORK_DIR}/include/event/${header}
       "#include \"${SOURCE_DIR}/single_include/event.h\"\n")
endforeach()

string(REPLACE "." ";" version_parts ${VERSION})
list(GET version_parts 0 major)
list(GET version_parts 1 minor)
list(GET version_parts 2 patch)
file(GLOB programs ${PROGRAMS})
list(SORT programs)
if(NOT programs)
  message(FATAL_ERROR "no program matches ${PROGRAMS}")
endif()
foreach(program IN LISTS programs)
  get_filename_component(name ${program} NAME_WE)
  execute_process(
    COMMAND ${CXX} -std=c++${STANDARD} -Wall -Wextra -Wpedantic -Werror -pthread
            -DEVENT_EXPECTED_MAJOR=${major} -DEVENT_EXPECTED_MINOR=${minor}
            -DEVENT_EXPECTED_PATCH=${patch} -I${SOURCE_DIR}/single_include -I${WORK_DIR}/include
            ${program} -o ${WORK_DIR}/${name}
    RESULT_VARIABLE result)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${CXX} does not build ${program} from single_include/event.h alone")
  endif()
  execute_process(COMMAND ${WORK_DIR}/${name} RESULT_VARIABLE result OUTPUT_VARIABLE output
                  ERROR_VARIABLE output)
  if(NOT result EQUAL 0)
    message(FATAL_ERROR "${name}, built from single_include/event.h, failed (${result}):\n${output}")
  endif()
  list(APPEND built ${name})
endforeach()
list(JOIN built ", " built)
message(STATUS "${CXX} builds and runs ${built} from single_include/event.h alone")
