# Client code for the Wayland protocols the platform layer speaks, generated at build
# time by wayland-scanner from the descriptions the system installs. Sets
# ZRKEEL_WAYLAND_PROTOCOL_SOURCES (the generated C), ZRKEEL_WAYLAND_PROTOCOL_INCLUDE_DIR
# (their headers) and ZRKEEL_WAYLAND_PROTOCOL_DEFINITIONS (one per optional protocol found).
find_program(ZRKEEL_WAYLAND_SCANNER wayland-scanner REQUIRED)
pkg_get_variable(ZRKEEL_WAYLAND_PROTOCOLS_DIR wayland-protocols pkgdatadir)
if(NOT ZRKEEL_WAYLAND_PROTOCOLS_DIR)
  message(FATAL_ERROR "wayland-protocols is not installed (scripts/install-deps installs it)")
endif()
find_package(PlasmaWaylandProtocols REQUIRED)

# The wlroots descriptions come only inside the packaged sources of a Rust crate, whose
# folder name carries the crate's version: the newest one present is taken.
function(zrkeel_find_wlr_protocol variable file)
  file(GLOB candidates /usr/share/cargo/registry/wayland-protocols-*/wlr-protocols/unstable/${file})
  if(NOT candidates)
    message(FATAL_ERROR "${file} not found (librust-wayland-protocols-dev installs it)")
  endif()
  list(SORT candidates COMPARE NATURAL ORDER DESCENDING)
  list(GET candidates 0 newest)
  set(${variable} ${newest} PARENT_SCOPE)
endfunction()

zrkeel_find_wlr_protocol(wlr_data_control wlr-data-control-unstable-v1.xml)
zrkeel_find_wlr_protocol(wlr_foreign_toplevel wlr-foreign-toplevel-management-unstable-v1.xml)

set(protocols
  xdg-output-unstable-v1=${ZRKEEL_WAYLAND_PROTOCOLS_DIR}/unstable/xdg-output/xdg-output-unstable-v1.xml
  plasma-window-management=${PLASMA_WAYLAND_PROTOCOLS_DIR}/plasma-window-management.xml
  wlr-data-control-unstable-v1=${wlr_data_control}
  wlr-foreign-toplevel-management-unstable-v1=${wlr_foreign_toplevel})
set(ZRKEEL_WAYLAND_PROTOCOL_DEFINITIONS)
# The standard data-control protocol, in newer wayland-protocols releases.
set(ext_data_control ${ZRKEEL_WAYLAND_PROTOCOLS_DIR}/staging/ext-data-control/ext-data-control-v1.xml)
if(EXISTS ${ext_data_control})
  list(APPEND protocols ext-data-control-v1=${ext_data_control})
  list(APPEND ZRKEEL_WAYLAND_PROTOCOL_DEFINITIONS ZRKEEL_HAVE_EXT_DATA_CONTROL=1)
else()
  message(STATUS "ext-data-control-v1 not installed: the clipboard speaks the wlroots data-control protocol only")
endif()

set(ZRKEEL_WAYLAND_PROTOCOL_INCLUDE_DIR ${PROJECT_BINARY_DIR}/generated/wayland)
file(MAKE_DIRECTORY ${ZRKEEL_WAYLAND_PROTOCOL_INCLUDE_DIR})
set(ZRKEEL_WAYLAND_PROTOCOL_SOURCES)
foreach(entry IN LISTS protocols)
  string(REPLACE "=" ";" pair ${entry})
  list(GET pair 0 name)
  list(GET pair 1 xml)
  set(header ${ZRKEEL_WAYLAND_PROTOCOL_INCLUDE_DIR}/${name}-client-protocol.h)
  set(code ${ZRKEEL_WAYLAND_PROTOCOL_INCLUDE_DIR}/${name}-protocol.c)
  add_custom_command(OUTPUT ${header}
    COMMAND ${ZRKEEL_WAYLAND_SCANNER} client-header ${xml} ${header}
    DEPENDS ${xml} VERBATIM)
  add_custom_command(OUTPUT ${code}
    COMMAND ${ZRKEEL_WAYLAND_SCANNER} private-code ${xml} ${code}
    DEPENDS ${xml} ${header} VERBATIM)
  list(APPEND ZRKEEL_WAYLAND_PROTOCOL_SOURCES ${header} ${code})
endforeach()
# The library and the clipboard's owner program both compile some of them: one target
# makes them, so that two never write the same file at once.
add_custom_target(zrkeel_wayland_protocols DEPENDS ${ZRKEEL_WAYLAND_PROTOCOL_SOURCES})
# Generated tables, not our code: the project's warnings do not apply to them.
set_source_files_properties(${ZRKEEL_WAYLAND_PROTOCOL_SOURCES} PROPERTIES COMPILE_OPTIONS -w)
