# Cross build for another Linux architecture with Debian's cross compilers
# (g++-TRIPLET), its programs run under qemu-user. Included by the toolchain files of the
# architectures CI tests, each of which sets CMAKE_SYSTEM_PROCESSOR, LOOK_CAT_TRIPLET,
# LOOK_CAT_LOADER (the C library's dynamic loader) and LOOK_CAT_QEMU first.
#
# The programs name the cross C library's own loader and libraries (/usr/TRIPLET/lib):
# they are for the tests on this build machine, never packed. So qemu is given "/" as the
# target's root (-L /), as a host of that architecture has it.
# With -L /usr/TRIPLET (or QEMU_LD_PREFIX) qemu looks every absolute path up under that
# folder first, and the program would see /usr/TRIPLET in place of the root folder "/"
# (a catalog C:\SRV that differs from /srv in letter case is then not found). Without -L,
# Debian's qemu takes /etc/qemu-binfmt/ARCH as that folder, and its lookups then share a
# lock that a fork from a process with threads can leave held in the child, which then
# never gets to its exec (the fault harness forks from several threads at once).
# CTest starts every test program through CMAKE_CROSSCOMPILING_EMULATOR, and the
# end-to-end harness starts look_cat through the same prefix (tests/CMakeLists.txt), as a
# host with qemu's binfmt handler would. An emulator given on the command line is kept.
set(CMAKE_SYSTEM_NAME Linux)

set(CMAKE_C_COMPILER ${LOOK_CAT_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${LOOK_CAT_TRIPLET}-g++)

set(CMAKE_FIND_ROOT_PATH /usr/${LOOK_CAT_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# DT_RPATH, not RUNPATH: it serves the libraries' own needs too (libstdc++'s libm).
set(CMAKE_EXE_LINKER_FLAGS_INIT
    "-Wl,--dynamic-linker=/usr/${LOOK_CAT_TRIPLET}/lib/${LOOK_CAT_LOADER} -Wl,--disable-new-dtags,-rpath,/usr/${LOOK_CAT_TRIPLET}/lib")

if(NOT CMAKE_CROSSCOMPILING_EMULATOR)
  find_program(LOOK_CAT_QEMU_PROGRAM NAMES ${LOOK_CAT_QEMU} ${LOOK_CAT_QEMU}-static
               NO_CMAKE_FIND_ROOT_PATH)
  if(LOOK_CAT_QEMU_PROGRAM)
    set(CMAKE_CROSSCOMPILING_EMULATOR ${LOOK_CAT_QEMU_PROGRAM};-L;/
        CACHE STRING "Runs the test programs of the cross build")
  endif()
endif()
