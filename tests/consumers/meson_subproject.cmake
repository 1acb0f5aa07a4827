# Builds the Meson project of meson/ in an emptied directory, with the source tree linked in as its
# subproject subprojects/event, and runs its program, which checks the version against the CMake
# project's.
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(project ${WORK_DIR}/project)
file(COPY ${CMAKE_CURRENT_LIST_DIR}/meson/meson.build ${CMAKE_CURRENT_LIST_DIR}/project/consumer.cpp
     DESTINATION ${project})
file(MAKE_DIRECTORY ${project}/subprojects)
file(CREATE_LINK ${SOURCE_DIR} ${project}/subprojects/event SYMBOLIC)

string(REPLACE "." ";" version_parts ${EVENT_EXPECTED_VERSION})
list(GET version_parts 0 major)
list(GET version_parts 1 minor)
list(GET version_parts 2 patch)
set(ENV{CXX} ${CXX})
# The fallback is forced, so that an event.pc installed on the machine cannot stand in for the
# subproject.
run(${MESON} setup ${WORK_DIR}/build ${project} --force-fallback-for=event
    "-Dcpp_args=-DEVENT_EXPECTED_MAJOR=${major} -DEVENT_EXPECTED_MINOR=${minor} -DEVENT_EXPECTED_PATCH=${patch}")
run(${MESON} compile -C ${WORK_DIR}/build)
run(${WORK_DIR}/build/consumer)
message(STATUS "${output}")
