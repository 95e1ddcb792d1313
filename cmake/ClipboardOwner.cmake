# The clipboard's owner program, zrkeel-clipboard-owner (platform/detail/OwnerProgram.h):
# the library starts it to serve a copied text, and it links the owners' code with the
# display libraries alone. ZRKEEL_CLIPBOARD_OWNER_ONLY_SOURCES (set before the library's
# sources are listed) are the program's and not the library's.
#
# The build tree mirrors the install's layout (the shared library in its lib folder,
# the program in libexec/zrkeel/), so that the build tree's shared library finds its
# program as an installed one does: relative to its own folder.
file(RELATIVE_PATH ZRKEEL_OWNER_PROGRAM_FROM_LIBRARY
  ${CMAKE_INSTALL_FULL_LIBDIR} ${CMAKE_INSTALL_FULL_LIBEXECDIR}/zrkeel)
if(IS_ABSOLUTE ${CMAKE_INSTALL_LIBDIR})
  set(build_libdir ${PROJECT_BINARY_DIR}/lib)
else()
  set(build_libdir ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
endif()
cmake_path(ABSOLUTE_PATH ZRKEEL_OWNER_PROGRAM_FROM_LIBRARY BASE_DIRECTORY ${build_libdir} NORMALIZE
  OUTPUT_VARIABLE build_owner_dir)
cmake_path(IS_PREFIX PROJECT_BINARY_DIR ${build_owner_dir} NORMALIZE owner_in_build_tree)
if(NOT owner_in_build_tree)
  message(WARNING "The install's libexec folder is not beside its lib folder: the build tree's shared library "
    "will not find the clipboard's owner program (${build_owner_dir})")
endif()

add_executable(zrkeel_clipboard_owner
  ${ZRKEEL_CLIPBOARD_OWNER_ONLY_SOURCES}
  ${PROJECT_SOURCE_DIR}/platform/detail/wayland/Connection.cpp
  ${PROJECT_SOURCE_DIR}/platform/detail/wayland/Registry.cpp
  ${PROJECT_SOURCE_DIR}/platform/detail/wayland/DataControlDevice.cpp
  ${PROJECT_SOURCE_DIR}/platform/detail/x11/X11ClipboardAtoms.cpp
  ${PROJECT_SOURCE_DIR}/platform/detail/x11/X11Connection.cpp
  ${PROJECT_SOURCE_DIR}/platform/detail/x11/X11DisplaySocket.cpp
  ${ZRKEEL_WAYLAND_PROTOCOL_INCLUDE_DIR}/wlr-data-control-unstable-v1-protocol.c)
if(ZRKEEL_WAYLAND_PROTOCOL_DEFINITIONS MATCHES "ZRKEEL_HAVE_EXT_DATA_CONTROL")
  target_sources(zrkeel_clipboard_owner PRIVATE ${ZRKEEL_WAYLAND_PROTOCOL_INCLUDE_DIR}/ext-data-control-v1-protocol.c)
endif()
set_target_properties(zrkeel_clipboard_owner PROPERTIES
  OUTPUT_NAME zrkeel-clipboard-owner
  RUNTIME_OUTPUT_DIRECTORY ${build_owner_dir})
add_dependencies(zrkeel_clipboard_owner zrkeel_wayland_protocols)
target_include_directories(zrkeel_clipboard_owner PRIVATE
  ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include ${ZRKEEL_BUILD_INCLUDE_DIR} ${ZRKEEL_WAYLAND_PROTOCOL_INCLUDE_DIR})
target_compile_definitions(zrkeel_clipboard_owner PRIVATE ${ZRKEEL_WAYLAND_PROTOCOL_DEFINITIONS})
pkg_check_modules(ZRKEEL_OWNER_DEPS REQUIRED IMPORTED_TARGET xcb xau wayland-client)
target_link_libraries(zrkeel_clipboard_owner PRIVATE PkgConfig::ZRKEEL_OWNER_DEPS Threads::Threads zrkeel_warnings)

# Where each library looks for the program: the shared one relative to itself, the
# static one (linked only into the build tree's tests, benchmarks and fuzz targets) at
# the build tree's copy.
set(location ${PROJECT_SOURCE_DIR}/platform/detail/OwnerProgramLocation.cpp)
set_target_properties(zrkeel PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${build_libdir})
target_sources(zrkeel PRIVATE ${location})
target_include_directories(zrkeel PRIVATE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
target_compile_definitions(zrkeel PRIVATE ZRKEEL_OWNER_PROGRAM_FROM_LIBRARY="${ZRKEEL_OWNER_PROGRAM_FROM_LIBRARY}")
target_link_libraries(zrkeel PRIVATE $<BUILD_INTERFACE:zrkeel_warnings>)
target_sources(zrkeel_static PRIVATE ${location})
target_compile_definitions(zrkeel_static PRIVATE
  ZRKEEL_OWNER_PROGRAM_IN_BUILD_TREE="$<TARGET_FILE:zrkeel_clipboard_owner>")
# Whatever uses either library has its program built.
add_dependencies(zrkeel zrkeel_clipboard_owner)
add_dependencies(zrkeel_static zrkeel_clipboard_owner)
