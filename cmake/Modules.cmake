# The platform's modules (platform/detail/PrivateModule.h): parts of the platform built
# as shared objects of their own, loaded on first use from zrkeel/ beside the library,
# so that only a process that reads the desktop's calendars maps Evolution Data
# Server's client libraries, and only one that draws an SVG icon librsvg. The build
# tree mirrors the install: the library in its lib folder, the modules in zrkeel/
# under it.
#
# Included before the library's targets: takes the modules' sources, and the one file
# each library builds on its own, out of ZRKEEL_SOURCES.
set(ZRKEEL_BUILD_LIBDIR ${PROJECT_BINARY_DIR}/${CMAKE_INSTALL_LIBDIR})
set(ZRKEEL_BUILD_MODULE_DIR ${ZRKEEL_BUILD_LIBDIR}/zrkeel)
# A module takes no other build's library (it speaks C++ to it).
set(ZRKEEL_MODULE_BUILD "${PROJECT_VERSION}")

set(ZRKEEL_EDS_MODULE_SOURCES
  ${PROJECT_SOURCE_DIR}/platform/eventkit/detail/EdsReader.cpp
  ${PROJECT_SOURCE_DIR}/platform/eventkit/detail/EdsBoundedCall.cpp)
set(ZRKEEL_SVG_MODULE_SOURCES
  ${PROJECT_SOURCE_DIR}/platform/iconservices/detail/SvgIconDrawing.cpp
  ${PROJECT_SOURCE_DIR}/platform/iconservices/detail/SvgWorkBound.cpp)
set(ZRKEEL_MODULE_LOCATION_SOURCE ${PROJECT_SOURCE_DIR}/platform/detail/ModuleLocation.cpp)
list(REMOVE_ITEM ZRKEEL_SOURCES ${ZRKEEL_EDS_MODULE_SOURCES} ${ZRKEEL_SVG_MODULE_SOURCES}
  ${ZRKEEL_MODULE_LOCATION_SOURCE})

# zrkeel_add_module(target NAME SOURCES ... BACKENDS target): NAME.so in the modules'
# folder, linked to its backends alone: --no-undefined proves it needs nothing of the
# library's. Its objects are also target_objects, for the tests that reach inside it.
function(zrkeel_add_module target name)
  cmake_parse_arguments(PARSE_ARGV 2 module "" "BACKENDS" "SOURCES")
  add_library(${target}_objects OBJECT ${module_SOURCES})
  target_include_directories(${target}_objects PUBLIC
    ${PROJECT_SOURCE_DIR} ${PROJECT_SOURCE_DIR}/include ${ZRKEEL_BUILD_INCLUDE_DIR})
  target_compile_definitions(${target}_objects PRIVATE
    ZRKEEL_BUILDING=1 ZRKEEL_MODULE_BUILD="${ZRKEEL_MODULE_BUILD}")
  target_link_libraries(${target}_objects PUBLIC ${module_BACKENDS} PRIVATE zrkeel_warnings)
  # The platform's owning handle types (OwnedHandles.h) name every backend's handles:
  # their headers, not their libraries, since a module instantiates only its own.
  target_include_directories(${target}_objects PRIVATE
    $<TARGET_PROPERTY:PkgConfig::ZRKEEL_DEPS,INTERFACE_INCLUDE_DIRECTORIES>)
  # UBSan's vptr check names the type information of every class whose pointer a
  # module holds (EKCalendar and its NSObject base), which only the library defines.
  if(ZRKEEL_SANITIZE OR ZRKEEL_FUZZ)
    target_compile_options(${target}_objects PRIVATE -fno-sanitize=vptr)
  endif()
  add_library(${target} MODULE $<TARGET_OBJECTS:${target}_objects>)
  set_target_properties(${target} PROPERTIES
    PREFIX "" OUTPUT_NAME ${name}
    LIBRARY_OUTPUT_DIRECTORY ${ZRKEEL_BUILD_MODULE_DIR})
  target_link_libraries(${target} PRIVATE ${module_BACKENDS})
  target_link_options(${target} PRIVATE -Wl,--as-needed)
  # As for the library: not under clang's sanitizers, whose runtime is the executable's.
  if(NOT (CMAKE_CXX_COMPILER_ID STREQUAL "Clang" AND (ZRKEEL_SANITIZE OR ZRKEEL_FUZZ)))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
  install(TARGETS ${target} LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/zrkeel)
  # Whatever uses either library has the module built.
  add_dependencies(zrkeel ${target})
  add_dependencies(zrkeel_static ${target})
endfunction()

# Called once the library's targets exist.
function(zrkeel_add_modules)
  target_compile_definitions(zrkeel_objects PRIVATE ZRKEEL_MODULE_BUILD="${ZRKEEL_MODULE_BUILD}")
  # Where each library looks for its modules: the shared one beside itself, the static
  # one (linked only into the build tree's tests, benchmarks and fuzz targets) in the
  # build tree.
  set_target_properties(zrkeel PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${ZRKEEL_BUILD_LIBDIR})
  target_sources(zrkeel PRIVATE ${ZRKEEL_MODULE_LOCATION_SOURCE})
  target_include_directories(zrkeel PRIVATE $<BUILD_INTERFACE:${PROJECT_SOURCE_DIR}>)
  target_link_libraries(zrkeel PRIVATE $<BUILD_INTERFACE:zrkeel_warnings>)
  target_sources(zrkeel_static PRIVATE ${ZRKEEL_MODULE_LOCATION_SOURCE})
  target_compile_definitions(zrkeel_static PRIVATE ZRKEEL_MODULE_DIRECTORY_IN_BUILD_TREE="${ZRKEEL_BUILD_MODULE_DIR}")

  zrkeel_add_module(zrkeel_eds_module eds SOURCES ${ZRKEEL_EDS_MODULE_SOURCES}
    BACKENDS zrkeel_eds_backends)
  zrkeel_add_module(zrkeel_svg_module svg SOURCES ${ZRKEEL_SVG_MODULE_SOURCES}
    BACKENDS zrkeel_svg_backends)
endfunction()
