# Cross build for 64-bit Windows with mingw-w64 (Debian's g++-mingw-w64-x86-64-posix).
#
# The -posix compilers use the POSIX thread model, so std::thread and std::mutex work;
# everything is linked statically, so the .exe needs no DLL beside it. Tests run under
# Wine: CTest starts every test executable through CMAKE_CROSSCOMPILING_EMULATOR.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(LOOK_CAT_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LOOK_CAT_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LOOK_CAT_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${LOOK_CAT_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${LOOK_CAT_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Debian's wine64 package puts its loader in /usr/lib/wine, outside PATH; the wine package
# adds a "wine" launcher to PATH. An emulator given on the command line is kept.
if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(LOOK_CAT_WINE NAMES wine64 wine
               PATHS /usr/lib/wine /usr/lib64/wine NO_CMAKE_FIND_ROOT_PATH)
  if(LOOK_CAT_WINE)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LOOK_CAT_WINE} CACHE FILEPATH "Runs the Windows test programs")
  endif()
endif()
