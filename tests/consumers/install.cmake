# Installs the build tree into an emptied prefix, so that consumers see only what it installs.
file(REMOVE_RECURSE ${PREFIX})
# A single-configuration build without a build type has no configuration to name.
if(CONFIG)
  set(config_option --config ${CONFIG})
endif()
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${PREFIX} ${config_option}
                RESULT_VARIABLE result)
if(NOT result EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${result}")
endif()
