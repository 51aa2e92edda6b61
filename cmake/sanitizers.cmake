# The one way to build with sanitizers: the cache option LOOK_CAT_SANITIZE names them
# ("address,undefined" for the asan preset, "thread" for tsan), and the interface target
# look_cat_sanitizers carries the flags, which look_cat_warnings brings to every target of
# ours; code built alongside keeps its own flags. The fuzz build adds the fuzzer's coverage
# to the same flags, so that a fault anywhere in what the targets link is a finding.
set(LOOK_CAT_SANITIZE "" CACHE STRING
    "Sanitizers for the targets of the project, as -fsanitize= takes them (empty: none)")

add_library(look_cat_sanitizers INTERFACE)
set(look_cat_sanitize_compile ${LOOK_CAT_SANITIZE})
if(LOOK_CAT_FUZZ)
  list(PREPEND look_cat_sanitize_compile fuzzer-no-link)
endif()
if(look_cat_sanitize_compile)
  if(MSVC)
    message(FATAL_ERROR "LOOK_CAT_SANITIZE: not for MSVC builds")
  endif()
  string(REPLACE ";" "," look_cat_sanitize_compile "${look_cat_sanitize_compile}")
  target_compile_options(look_cat_sanitizers INTERFACE -fsanitize=${look_cat_sanitize_compile}
                         -fno-sanitize-recover=all -fno-omit-frame-pointer)
endif()
if(LOOK_CAT_SANITIZE)
  target_link_options(look_cat_sanitizers INTERFACE -fsanitize=${LOOK_CAT_SANITIZE})
endif()
target_link_libraries(look_cat_warnings INTERFACE look_cat_sanitizers)
