# VESK_SANITIZE: "" (none), "address" (ASan + UBSan) or "thread" (TSan).
set(VESK_SANITIZE "" CACHE STRING "Sanitizer build: address or thread")
if(VESK_SANITIZE STREQUAL "address")
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
  # The runtime's defaults for this project, linked into every program made from here on.
  add_library(vesk_asan_options OBJECT ${CMAKE_CURRENT_LIST_DIR}/SanitizerOptions.cpp)
  link_libraries("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:vesk_asan_options>")
elseif(VESK_SANITIZE STREQUAL "thread")
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
elseif(NOT VESK_SANITIZE STREQUAL "")
  message(FATAL_ERROR "VESK_SANITIZE must be empty, address or thread")
endif()

# vesk_no_undefined(target): a shared library must resolve every symbol at link time.
# Clang links its sanitizer runtime into executables only, so a sanitized shared library
# leaves the runtime's symbols to the program that loads it: no check there.
function(vesk_no_undefined target)
  if(NOT (VESK_SANITIZE AND CMAKE_CXX_COMPILER_ID STREQUAL "Clang"))
    target_link_options(${target} PRIVATE -Wl,--no-undefined)
  endif()
endfunction()
