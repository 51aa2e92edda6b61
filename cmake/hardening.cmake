# The hardening Debian gives the programs it packages, for the optimised builds on ELF
# hosts: fortified libc calls (they need the optimiser), the strong stack protector, a
# position-independent executable, and relocations read-only and bound at start (full
# RELRO). The sanitizer and fuzz builds do without it, and so does the Windows build.
option(LOOK_CAT_HARDENING "Harden the optimised builds (fortify, stack protector, PIE, RELRO)" ON)

if(LOOK_CAT_HARDENING AND NOT WIN32 AND NOT MSVC AND NOT LOOK_CAT_FUZZ)
  include(CheckPIESupported)
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  set(look_cat_optimised "$<CONFIG:Release,RelWithDebInfo,MinSizeRel>")
  # A compiler that defines _FORTIFY_SOURCE itself would warn of the redefinition.
  add_compile_options("$<${look_cat_optimised}:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>"
                      -fstack-protector-strong)
  add_link_options(LINKER:-z,relro,-z,now)
endif()
