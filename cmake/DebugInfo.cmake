# Debug information is written compressed where the tool chain can: a build with it
# then takes about a third of the disk, and debuggers and sanitizer reports read it
# as before.
include(CheckCXXCompilerFlag)
include(CheckLinkerFlag)
check_cxx_compiler_flag(-gz ZRKEEL_COMPILER_COMPRESSES_DEBUG_INFO)
check_linker_flag(CXX -gz ZRKEEL_LINKER_COMPRESSES_DEBUG_INFO)
if(ZRKEEL_COMPILER_COMPRESSES_DEBUG_INFO AND ZRKEEL_LINKER_COMPRESSES_DEBUG_INFO)
  add_compile_options(-gz)
  add_link_options(-gz)
endif()
