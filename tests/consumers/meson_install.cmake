# Installs the source tree with Meson into an emptied prefix, with the directories CMake uses, and
# checks that it holds the headers and event.pc that `cmake --install` put into CMAKE_PREFIX: the
# same files with the same contents.
include(${CMAKE_CURRENT_LIST_DIR}/run.cmake)
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)
run(${MESON} setup ${WORK_DIR}/build ${SOURCE_DIR} --prefix ${prefix} --includedir ${INCLUDE_DIR}
    --datadir ${DATA_DIR})
run(${MESON} install -C ${WORK_DIR}/build)

file(GLOB_RECURSE installed LIST_DIRECTORIES false RELATIVE ${prefix} ${prefix}/*)
file(GLOB_RECURSE expected LIST_DIRECTORIES false RELATIVE ${CMAKE_PREFIX}
     ${CMAKE_PREFIX}/${INCLUDE_DIR}/* ${CMAKE_PREFIX}/${PC_DIR}/event.pc)
list(SORT installed)
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "meson install gives\n  ${installed}\ncmake --install\n  ${expected}")
endif()
foreach(file IN LISTS expected)
  file(SHA256 ${prefix}/${file} meson_hash)
  file(SHA256 ${CMAKE_PREFIX}/${file} cmake_hash)
  if(NOT meson_hash STREQUAL cmake_hash)
    message(FATAL_ERROR "${file} differs between meson install and cmake --install")
  endif()
endforeach()
list(LENGTH expected count)
message(STATUS "meson install gives the ${count} files of cmake --install, the same")
