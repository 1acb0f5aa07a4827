# Writes event/version.h from the project version, so that the number lives in project() only.
# event/event.h does not include it: code that puts just the source root on its include path
# keeps compiling, and includes event/version.h only when it builds through CMake or an install.
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${PROJECT_BINARY_DIR}/include/event/version.h
               @ONLY)
target_include_directories(event INTERFACE $<BUILD_INTERFACE:${PROJECT_BINARY_DIR}/include>)
