# Installs the build into a temporary prefix, then builds and runs tests/package against
# it through find_package(ZRKeel) and through pkg-config, each with GCC and with clang.
file(REMOVE_RECURSE ${WORK_DIR})
set(prefix ${WORK_DIR}/prefix)

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE rc OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "failed: ${ARGN}\n${out}\n${err}")
  endif()
  set(last_output "${out}" PARENT_SCOPE)
endfunction()

run(${CMAKE_COMMAND} --install ${BUILD_DIR} --prefix ${prefix})

# The clipboard's owner program is where the library looks for it, and links the
# display libraries alone: none of cairo, Pango, ICU, GLib or EDS, nor the library.
set(owner ${prefix}/${LIBEXECDIR}/zrkeel/zrkeel-clipboard-owner)
if(NOT EXISTS ${owner})
  message(FATAL_ERROR "the clipboard's owner program is not installed at ${owner}")
endif()
run(${READELF} --dynamic ${owner})
string(REGEX MATCHALL "\\(NEEDED\\)[^\n]*" needed "${last_output}")
if(NOT needed)
  message(FATAL_ERROR "readelf lists no libraries for ${owner}:\n${last_output}")
endif()
foreach(entry IN LISTS needed)
  string(REGEX REPLACE ".*\\[(.+)\\].*" "\\1" library "${entry}")
  if(NOT library MATCHES "^lib(xcb|Xau|wayland-client|stdc\\+\\+|m|gcc_s|c)\\.so")
    message(FATAL_ERROR "the clipboard's owner program links ${library}")
  endif()
endforeach()

foreach(compiler IN ITEMS c++ clang++)
  set(build ${WORK_DIR}/cmake-build-${compiler})
  run(${CMAKE_COMMAND} -S ${SOURCE_DIR} -B ${build} -DCMAKE_PREFIX_PATH=${prefix} -DCMAKE_CXX_COMPILER=${compiler})
  run(${CMAKE_COMMAND} --build ${build})
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${build}/package_check)
  if(NOT last_output MATCHES "ok")
    message(FATAL_ERROR "find_package program built with ${compiler} printed: ${last_output}")
  endif()
endforeach()

file(GLOB pcdir LIST_DIRECTORIES true ${prefix}/lib*/pkgconfig)
run(${CMAKE_COMMAND} -E env PKG_CONFIG_PATH=${pcdir} pkg-config --cflags --libs zrkeel)
string(STRIP "${last_output}" flags)
separate_arguments(flags UNIX_COMMAND "${flags}")
# Every installed header compiles on its own include path, with each C++ compiler an
# application may use.
file(GLOB_RECURSE headers RELATIVE ${prefix}/include ${prefix}/include/*.h)
list(TRANSFORM headers REPLACE "(.+)" "#include <\\1>\n" OUTPUT_VARIABLE include_lines)
string(JOIN "" include_lines ${include_lines})
file(WRITE ${WORK_DIR}/every_header.cpp "${include_lines}")
foreach(compiler IN ITEMS c++ clang++)
  run(${compiler} -std=c++20 -fsyntax-only -I${prefix}/include ${WORK_DIR}/every_header.cpp)
endforeach()

foreach(compiler IN ITEMS c++ clang++)
  run(${compiler} -std=c++20 ${SOURCE_DIR}/main.cpp -o ${WORK_DIR}/pkgconfig_check_${compiler} ${flags})
  run(${CMAKE_COMMAND} -E env LD_LIBRARY_PATH=${prefix}/lib ${WORK_DIR}/pkgconfig_check_${compiler})
  if(NOT last_output MATCHES "ok")
    message(FATAL_ERROR "pkg-config program built with ${compiler} printed: ${last_output}")
  endif()
endforeach()
