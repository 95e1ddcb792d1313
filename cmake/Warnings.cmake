# Warning flags shared by every target of the project.
add_library(zrkeel_warnings INTERFACE)
target_compile_options(zrkeel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
# GCC 12 reports -Wrestrict on ordinary std::string concatenation at -O3 (GCC bug
# 105651); the warning says nothing about our code there.
if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND CMAKE_CXX_COMPILER_VERSION VERSION_LESS 13)
  target_compile_options(zrkeel_warnings INTERFACE -Wno-restrict)
endif()
# Clang proves that guarded state is touched only under its lock
# (platform/detail/ThreadSafety.h).
if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
  target_compile_options(zrkeel_warnings INTERFACE -Wthread-safety)
endif()
if(ZRKEEL_WERROR)
  target_compile_options(zrkeel_warnings INTERFACE -Werror)
endif()

if(ZRKEEL_SANITIZE)
  # GCC leaves the conversion of an out-of-range floating-point value to an integer out
  # of "undefined"; it is undefined behaviour all the same.
  add_compile_options(-fsanitize=address,undefined,float-cast-overflow
                      -fno-sanitize-recover=undefined,float-cast-overflow -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined,float-cast-overflow)
endif()

if(ZRKEEL_SANITIZE_THREADS)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()
