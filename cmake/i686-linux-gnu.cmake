# Cross build for i386, Debian's 32-bit x86 architecture (g++-i686-linux-gnu), tested
# under qemu-i386 (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR i686)
set(LOOK_CAT_TRIPLET i686-linux-gnu)
set(LOOK_CAT_LOADER ld-linux.so.2)
set(LOOK_CAT_QEMU qemu-i386)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
