# Install rules, the CMake config package, the pkg-config file and the Debian package.
#
# The library is header-only, so its config package and pkg-config file go to the
# architecture-independent data directory; every directory comes from GNUInstallDirs and can be
# overridden on the command line.
include(CMakePackageConfigHelpers)

set(EVENT_CONFIG_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/cmake/event
    CACHE STRING "Install directory of eventConfig.cmake, relative to the prefix or absolute")
set(EVENT_PKGCONFIG_INSTALL_DIR ${CMAKE_INSTALL_DATADIR}/pkgconfig
    CACHE STRING "Install directory of event.pc, relative to the prefix or absolute")

install(DIRECTORY ${PROJECT_SOURCE_DIR}/event/ ${PROJECT_BINARY_DIR}/include/event/
        DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/event FILES_MATCHING PATTERN "*.h")
install(TARGETS event EXPORT eventTargets)
install(EXPORT eventTargets NAMESPACE event:: DESTINATION ${EVENT_CONFIG_INSTALL_DIR})

configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/eventConfig.cmake.in
                              ${PROJECT_BINARY_DIR}/eventConfig.cmake
                              INSTALL_DESTINATION ${EVENT_CONFIG_INSTALL_DIR})
# A header-only package fits consumers of any pointer size.
write_basic_package_version_file(${PROJECT_BINARY_DIR}/eventConfigVersion.cmake
                                 COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES ${PROJECT_BINARY_DIR}/eventConfig.cmake ${PROJECT_BINARY_DIR}/eventConfigVersion.cmake
        DESTINATION ${EVENT_CONFIG_INSTALL_DIR})

# event.pc finds the headers relative to its own place, so an install moved with
# `cmake --install --prefix` or unpacked elsewhere still works; absolute directories are kept.
cmake_path(IS_ABSOLUTE EVENT_PKGCONFIG_INSTALL_DIR pc_dir_is_absolute)
cmake_path(IS_ABSOLUTE CMAKE_INSTALL_INCLUDEDIR include_dir_is_absolute)
if(pc_dir_is_absolute OR include_dir_is_absolute)
  set(EVENT_PC_INCLUDEDIR ${CMAKE_INSTALL_FULL_INCLUDEDIR})
else()
  file(RELATIVE_PATH include_from_pc /${EVENT_PKGCONFIG_INSTALL_DIR} /${CMAKE_INSTALL_INCLUDEDIR})
  set(EVENT_PC_INCLUDEDIR "\${pcfiledir}/${include_from_pc}")
endif()
configure_file(${CMAKE_CURRENT_LIST_DIR}/event.pc.in ${PROJECT_BINARY_DIR}/event.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/event.pc DESTINATION ${EVENT_PKGCONFIG_INSTALL_DIR})

# The demo is optional; the package holds it whenever it is built.
if(TARGET keydemo)
  install(TARGETS keydemo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The license, as a Debian package carries it: the copyright file in the package's documentation
# directory, which a plain install gets as well.
# The text becomes the License field: every line indented, an empty line written as " .".
file(READ ${PROJECT_SOURCE_DIR}/LICENSE license_text)
string(REGEX REPLACE "\n+$" "" license_text "${license_text}")
string(REGEX REPLACE "\n\n" "\n.\n" license_text "${license_text}")
string(REPLACE "\n" "\n " license_text "${license_text}")
string(JOIN "\n" copyright "Upstream-Name: event" "" "Files: *"
       "Copyright: the event library authors" "License: MIT" " ${license_text}" "")
file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/copyright CONTENT "${copyright}" @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME event)
set(CPACK_PACKAGE_VENDOR "the event library authors")
set(CPACK_PACKAGE_CONTACT "the event library authors")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${PROJECT_DESCRIPTION}")
set(CPACK_PACKAGE_DESCRIPTION "The headers of the event library, its CMake config package and\
 its pkg-config file.")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION libdevel)
if(TARGET keydemo)
  # Needs dpkg-shlibdeps (Debian dpkg-dev) to find the C and C++ runtime the demo links.
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  string(APPEND CPACK_PACKAGE_DESCRIPTION " Also the console demo keydemo.")
else()
  set(CPACK_DEBIAN_PACKAGE_ARCHITECTURE all)
endif()
include(CPack)
