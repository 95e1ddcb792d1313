# Warning flags shared by every target of the project.
add_library(zrkeel_warnings INTERFACE)
target_compile_options(zrkeel_warnings INTERFACE -Wall -Wextra -Wpedantic -Wshadow)
if(ZRKEEL_WERROR)
  target_compile_options(zrkeel_warnings INTERFACE -Werror)
endif()

if(ZRKEEL_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined
                      -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
