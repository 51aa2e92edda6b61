# The hardening Debian 13 gives the programs it packages, for the builds on ELF hosts:
# fortified libc calls (they need the optimiser, so the optimised builds only), the strong
# stack protector, stack clash protection (every page of a large stack frame touched in
# turn, so that the stack cannot jump over its guard page), control-flow protection
# (CET: indirect branches land only on marked targets, returns checked by a shadow stack
# where the processor has one), a position-independent executable, and relocations
# read-only and bound at start (full RELRO). The last two of the compiler flags are taken
# where the compiler has them for the target (-fcf-protection is x86 only). The sanitizer
# and fuzz builds do without it, and so does the Windows build.
#
# The flags are those of the interface target look_cat_hardening, which look_cat_warnings
# brings to every target of ours; code built alongside keeps its own flags.
option(LOOK_CAT_HARDENING
       "Harden the builds (fortify, stack protector, stack clash, CET, PIE, RELRO)" ON)

add_library(look_cat_hardening INTERFACE)
if(LOOK_CAT_HARDENING AND NOT WIN32 AND NOT MSVC AND NOT LOOK_CAT_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # A compiler that defines _FORTIFY_SOURCE itself would warn of the redefinition.
  target_compile_options(look_cat_hardening INTERFACE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    -fstack-protector-strong)
  include(CheckCXXCompilerFlag)
  foreach(flag -fstack-clash-protection -fcf-protection)
    string(MAKE_C_IDENTIFIER "LOOK_CAT_HAS${flag}" has_flag)
    check_cxx_compiler_flag(${flag} ${has_flag})
    if(${has_flag})
      target_compile_options(look_cat_hardening INTERFACE ${flag})
    endif()
  endforeach()
  target_link_options(look_cat_hardening INTERFACE LINKER:-z,relro,-z,now)
endif()
target_link_libraries(look_cat_warnings INTERFACE look_cat_hardening)
