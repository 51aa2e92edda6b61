# The hardening Debian gives the programs it packages, for the optimised builds on ELF
# hosts: fortified libc calls (they need the optimiser), the strong stack protector, a
# position-independent executable, and relocations read-only and bound at start (full
# RELRO). The sanitizer and fuzz builds do without it, and so does the Windows build.
#
# The flags are those of the interface target look_cat_hardening, which look_cat_warnings
# brings to every target of ours; code built alongside keeps its own flags.
option(LOOK_CAT_HARDENING "Harden the optimised builds (fortify, stack protector, PIE, RELRO)" ON)

add_library(look_cat_hardening INTERFACE)
if(LOOK_CAT_HARDENING AND NOT WIN32 AND NOT MSVC AND NOT LOOK_CAT_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  # A compiler that defines _FORTIFY_SOURCE itself would warn of the redefinition.
  target_compile_options(look_cat_hardening INTERFACE
    "$<$<CONFIG:Release,RelWithDebInfo,MinSizeRel>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
    -fstack-protector-strong)
  target_link_options(look_cat_hardening INTERFACE LINKER:-z,relro,-z,now)
endif()
target_link_libraries(look_cat_warnings INTERFACE look_cat_hardening)
