# Installs the shared library, the public headers (the families and the platform
# types they speak in), a CMake package and a pkg-config file.
include(CMakePackageConfigHelpers)

install(TARGETS zrkeel EXPORT ZRKeelTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}
  ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS zrkeel_cli RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Where the library looks for it: cmake/ClipboardOwner.cmake.
install(TARGETS zrkeel_clipboard_owner RUNTIME DESTINATION ${CMAKE_INSTALL_LIBEXECDIR}/zrkeel)

install(DIRECTORY include/zrkeel DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
# Platform headers never include a backend header, so they can be installed as they
# are; detail/ folders hold the backend bridges and stay private.
install(DIRECTORY platform DESTINATION ${CMAKE_INSTALL_INCLUDEDIR}/zrkeel
  FILES_MATCHING PATTERN "*.h" PATTERN "detail" EXCLUDE)

install(EXPORT ZRKeelTargets NAMESPACE ZRKeel::
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZRKeel)
configure_package_config_file(cmake/ZRKeelConfig.cmake.in
  ${PROJECT_BINARY_DIR}/ZRKeelConfig.cmake
  INSTALL_DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZRKeel)
write_basic_package_version_file(${PROJECT_BINARY_DIR}/ZRKeelConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/ZRKeelConfig.cmake ${PROJECT_BINARY_DIR}/ZRKeelConfigVersion.cmake
  DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/ZRKeel)

string(REPLACE ";" " " ZRKEEL_PC_REQUIRES_PRIVATE "${ZRKEEL_PKGCONFIG_MODULES}")
# The prefix relative to the .pc file, so that an installed tree can be moved.
file(RELATIVE_PATH ZRKEEL_PC_PREFIX_FROM_PCDIR
  /prefix/${CMAKE_INSTALL_LIBDIR}/pkgconfig /prefix)
configure_file(cmake/zrkeel.pc.in ${PROJECT_BINARY_DIR}/zrkeel.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zrkeel.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
