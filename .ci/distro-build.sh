#!/usr/bin/env bash
# Packager's stage of CI: builds and tests look_cat as a Debian package build does
# (debhelper's cmake build system): CMAKE_BUILD_TYPE=None, so that only the flags of
# dpkg-buildflags count, every one of them (CPPFLAGS added to CXXFLAGS, as debhelper adds
# them, since CMake reads no CPPFLAGS), the Unix Makefiles generator, a DESTDIR install
# under /usr, and the whole test suite. Warnings are errors here as in every CI stage
# (LOOK_CAT_WERROR=ON, which a packager's build leaves off). Then a nocheck build:
# BUILD_TESTING=OFF with GoogleTest unfindable.
#
# Usage: .ci/distro-build.sh [BUILD_DIR]   (default: build/distro)
# DEB_BUILD_MAINT_OPTIONS and DEB_CXXFLAGS_APPEND etc. are read by dpkg-buildflags as
# usual; JOBS=n caps the parallel jobs.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-$repo/build/distro}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

. "$repo/.ci/lib.sh"
ci_install g++ cmake make dpkg-dev libgtest-dev

cd "$repo"  # dpkg-buildflags maps the current folder away (-ffile-prefix-map=$PWD=.)
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $cppflags"
ldflags=$(dpkg-buildflags --get LDFLAGS)
echo "== distro: CXXFLAGS=$cxxflags"
echo "== distro: LDFLAGS=$ldflags"

rm -rf "$build"
CXXFLAGS=$cxxflags LDFLAGS=$ldflags cmake -S "$repo" -B "$build" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_INSTALL_SYSCONFDIR=/etc \
  -DCMAKE_INSTALL_LOCALSTATEDIR=/var -DCMAKE_EXPORT_NO_PACKAGE_REGISTRY=ON \
  -DCMAKE_FIND_USE_PACKAGE_REGISTRY=OFF -DFETCHCONTENT_FULLY_DISCONNECTED=ON \
  -DCMAKE_VERBOSE_MAKEFILE=ON -DLOOK_CAT_WERROR=ON >"$build.configure.log" ||
  { cat "$build.configure.log"; exit 1; }
# The compile lines must carry dpkg-buildflags' flags: a CMake that dropped them would
# pass this stage without testing anything of a packager's build.
make -C "$build" -j"$jobs" >"$build.build.log" 2>&1 || { tail -n 60 "$build.build.log"; exit 1; }
for flag in $cxxflags $ldflags; do
  grep -qF -- "$flag" "$build.build.log" || { echo "distro: $flag is on no command line" >&2; exit 1; }
done
echo "== distro: built with every flag; testing"
ctest --test-dir "$build" --output-on-failure -j"$jobs"
stage=$build/destdir
DESTDIR=$stage cmake --install "$build" >/dev/null
[[ -x $stage/usr/bin/look_cat ]] || { echo "distro: no usr/bin/look_cat in the DESTDIR install" >&2; exit 1; }

# A nocheck build (DEB_BUILD_OPTIONS=nocheck): debhelper passes -DBUILD_TESTING=OFF, and
# the build then needs no GoogleTest. Here GoogleTest is made unfindable: the configure
# must pass, no test is known to CTest and no test program is built.
nocheck=$build-nocheck
rm -rf "$nocheck"
CXXFLAGS=$cxxflags LDFLAGS=$ldflags cmake -S "$repo" -B "$nocheck" -G "Unix Makefiles" \
  -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr -DBUILD_TESTING=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON -DLOOK_CAT_WERROR=ON >"$nocheck.configure.log" 2>&1 ||
  { cat "$nocheck.configure.log"; echo "distro: the nocheck configure failed" >&2; exit 1; }
make -C "$nocheck" -j"$jobs" >"$nocheck.build.log" 2>&1 || { tail -n 60 "$nocheck.build.log"; exit 1; }
tests=$(ctest --test-dir "$nocheck" -N | sed -n 's/^Total Tests: //p')
[[ $tests == 0 ]] || { echo "distro: the nocheck build knows $tests tests" >&2; exit 1; }
if find "$nocheck" -name '*_test' -type f -perm -u+x | grep .; then
  echo "distro: the nocheck build built test programs" >&2; exit 1
fi
[[ -x $nocheck/app/look_cat ]] || { echo "distro: the nocheck build has no look_cat" >&2; exit 1; }
echo "== distro: nocheck (BUILD_TESTING=OFF, no GoogleTest): configured and built, no test"
rm -rf "$nocheck" "$nocheck".*.log
echo "== distro: passed"
