# One INTERFACE target carries the warnings and flags that every target of the
# project shares. Link it PRIVATE so that it does not leak to users.
add_library(kl_flags INTERFACE)
add_library(kl::flags ALIAS kl_flags)

target_compile_options(kl_flags INTERFACE
  $<$<CXX_COMPILER_ID:GNU,Clang>:-Wall -Wextra -Wpedantic>
  $<$<AND:$<CXX_COMPILER_ID:GNU,Clang>,$<BOOL:${KL_WERROR}>>:-Werror>)
target_compile_definitions(kl_flags INTERFACE
  $<$<CONFIG:Debug>:_GLIBCXX_ASSERTIONS>
  QT_NO_CAST_FROM_ASCII
  QT_NO_CONTEXTLESS_CONNECT
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT)

if(KL_SANITIZE)
  target_compile_options(kl_flags INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(kl_flags INTERFACE -fsanitize=address,undefined)
endif()
