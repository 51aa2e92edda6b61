# Cross build for armhf, 32-bit ARM with hardware floating point, whose char is unsigned
# (g++-arm-linux-gnueabihf), tested under qemu-arm (qemu-user).
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(LOOK_CAT_TRIPLET arm-linux-gnueabihf)
set(LOOK_CAT_LOADER ld-linux-armhf.so.3)
set(LOOK_CAT_QEMU qemu-arm)
include(${CMAKE_CURRENT_LIST_DIR}/linux-cross.cmake)
