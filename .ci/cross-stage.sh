#!/usr/bin/env bash
# Cross stage of CI: the whole suite (unit and end-to-end) on other architectures Debian
# builds for, each cross-built with Debian's cross compiler and run under qemu-user:
#   s390x  big-endian, 64-bit              (g++-s390x-linux-gnu, qemu-s390x)
#   i686   32-bit x86, Debian's i386       (g++-i686-linux-gnu, qemu-i386)
#   arm64  64-bit ARM, char unsigned       (g++-aarch64-linux-gnu, qemu-aarch64)
#   armhf  32-bit ARM, char unsigned       (g++-arm-linux-gnueabihf, qemu-arm)
#
# Usage: .ci/cross-stage.sh [ARCH...]     (all four when none is named)
#
# Each architecture has its preset (CMakePresets.json) and toolchain file
# (cmake/TRIPLET.cmake): a Release build with the tests, warnings as errors, in
# build/ARCH, made afresh; GoogleTest is built from Debian's googletest sources with the
# same cross compiler. CTest starts every test program through qemu, and the end-to-end
# harness starts look_cat through it too (cmake/linux-cross.cmake tells how).
#
# Installs the cross compilers it needs, qemu-user and googletest when they are missing
# (with .ci/lib.sh).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}  # JOBS=n caps the parallel jobs
archs=("$@")
((${#archs[@]})) || archs=(s390x i686 arm64 armhf)

. "$repo/.ci/lib.sh"
packages=(cmake ninja-build googletest qemu-user)
for arch in "${archs[@]}"; do
  case $arch in
    s390x | i686) packages+=("g++-$arch-linux-gnu") ;;
    arm64) packages+=(g++-aarch64-linux-gnu) ;;
    armhf) packages+=(g++-arm-linux-gnueabihf) ;;
    *) echo "cross stage: no preset for $arch (s390x, i686, arm64, armhf)" >&2; exit 2 ;;
  esac
done
ci_install "${packages[@]}"

cd "$repo"
for arch in "${archs[@]}"; do
  start=$SECONDS
  echo "== cross $arch: configure and build in build/$arch"
  rm -rf "build/$arch"
  cmake --preset "$arch"
  cmake --build --preset "$arch" --parallel "$jobs"
  built=$SECONDS
  echo "== cross $arch: the whole suite under qemu"
  ctest --preset "$arch" --parallel "$jobs"
  echo "== cross $arch: built in $((built - start)) s, suite in $((SECONDS - built)) s"
done
