# Cross build for s390x, the big-endian 64-bit architecture Debian builds for
# (g++-s390x-linux-gnu), tested under qemu-s390x (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR s390x)
set(LOOK_CAT_TRIPLET s390x-linux-gnu)
set(LOOK_CAT_LOADER ld64.so.1)
set(LOOK_CAT_QEMU qemu-s390x)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
