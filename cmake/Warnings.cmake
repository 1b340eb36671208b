# Project-wide warning and sanitizer flags, applied to every target through solvane_warnings.
add_library(solvane_warnings INTERFACE)
target_compile_options(solvane_warnings INTERFACE
  -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wsign-conversion -Wnon-virtual-dtor
  -Wold-style-cast -Wcast-align -Wimplicit-fallthrough)
if(SOLVANE_WERROR)
  target_compile_options(solvane_warnings INTERFACE -Werror)
endif()
if(SOLVANE_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
