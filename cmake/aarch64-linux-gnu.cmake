# Cross build for arm64, little-endian 64-bit ARM, whose char is unsigned
# (g++-aarch64-linux-gnu), tested under qemu-aarch64 (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(LOOK_CAT_TRIPLET aarch64-linux-gnu)
set(LOOK_CAT_LOADER ld-linux-aarch64.so.1)
set(LOOK_CAT_QEMU qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
