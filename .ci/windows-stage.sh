#!/usr/bin/env bash
# Windows stage of CI: cross-build look_cat with mingw-w64 and run the whole test suite
# (unit and end-to-end) under Wine.
#
# Usage: .ci/windows-stage.sh [BUILD_DIR]   (default: a temporary folder, removed when the
#                                            stage passes and kept for a look when it fails)
#
# Then it cross-builds the tool alone in Release, packs the zip with CPack (look_cat.exe,
# the README, LICENSE and the examples), runs the packed look_cat.exe on the packed examples under
# Wine, and leaves the zip in build/packages/ of the repository.
#
# Installs g++-mingw-w64-x86-64-posix, wine64 and googletest when they are missing (with
# .ci/lib.sh), makes one Wine prefix for the run, starts the Wine server with its input
# and output on /dev/null (a server that inherits CTest's pipes keeps them open, and every
# test then waits for it), configures with the toolchain file, builds with warnings as
# errors, runs ctest, and stops the server on every way out.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
build=${1:-}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}  # JOBS=n caps the parallel jobs

stage_start=$SECONDS
step_start=$SECONDS
step() {
  echo "== windows: $1 (previous step $((SECONDS - step_start)) s)"
  step_start=$SECONDS
}

# ---- Packages -----------------------------------------------------------------------
# The cross compiler, Wine, and GoogleTest's sources for the cross build.
. "$repo/.ci/lib.sh"
step "packages"
ci_install g++-mingw-w64-x86-64-posix wine64 googletest cmake ninja-build

find_tool() {  # the first of the names found on PATH or in Debian's Wine folder
  local name
  for name in "$@"; do
    if command -v "$name" >/dev/null 2>&1; then command -v "$name"; return; fi
    if [[ -x /usr/lib/wine/$name ]]; then echo "/usr/lib/wine/$name"; return; fi
  done
  echo "windows stage: none of $* found" >&2
  return 1
}
wine=$(find_tool wine64 wine)
wineserver=$(find_tool wineserver)

# ---- Wine prefix and server ---------------------------------------------------------
WINEPREFIX=$(mktemp -d "${TMPDIR:-/tmp}/look_cat-wine.XXXXXX")
export WINEPREFIX
export WINEDEBUG=-all
# No Mono or Gecko: the tests need neither, and asking for them only slows the start.
export WINEDLLOVERRIDES="mscoree,mshtml="
own_build=false
if [[ -z $build ]]; then
  build=$(mktemp -d "${TMPDIR:-/tmp}/look_cat-windows.XXXXXX")
  own_build=true
fi

cleanup() {
  local status=$?
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w </dev/null >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  if $own_build; then
    if ((status == 0)); then rm -rf "$build"; else echo "== windows: build kept in $build"; fi
  fi
  echo "== windows: done in $((SECONDS - stage_start)) s, status $status"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step "starting the Wine server and making the prefix $WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot --init </dev/null >/dev/null 2>&1

# ---- Configure, build, test ---------------------------------------------------------
step "configuring in $build"
cmake -S "$repo" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_CROSSCOMPILING_EMULATOR="$wine" \
  -DCMAKE_BUILD_TYPE=Debug \
  -DLOOK_CAT_WERROR=ON

step "building"
cmake --build "$build" --parallel "$jobs"

step "testing under Wine"
# Under load Wine now and then fails to start a test's process (the test fails in 0.01 s
# with no output at all); a test that fails is run once more, so that only one that fails
# twice fails the stage.
ctest --test-dir "$build" --output-on-failure --parallel "$jobs" --timeout 120 --repeat until-pass:2

# ---- The zip ------------------------------------------------------------------------
zip_build=$build/zip
step "building the release zip in $zip_build"
cmake -S "$repo" -B "$zip_build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$repo/cmake/mingw-w64-x86_64.cmake" \
  -DCMAKE_BUILD_TYPE=Release \
  -DLOOK_CAT_WERROR=ON \
  -DLOOK_CAT_TESTS=OFF
cmake --build "$zip_build" --parallel "$jobs"
(cd "$zip_build" && cpack -G ZIP)
zip=$(ls "$zip_build"/look_cat-*-win64.zip)

step "running the zip's look_cat.exe on its examples under Wine"
unpacked=$zip_build/unpacked
mkdir -p "$unpacked"
(cd "$unpacked" && cmake -E tar xf "$zip")
top=$(ls -d "$unpacked"/look_cat-*-win64)
for f in look_cat.exe README.md LICENSE examples/look_cat.ini examples/per_dir.ini \
         "examples/catalogs/letters/Quarterly report.txt"; do
  [[ -f $top/$f ]] || { echo "windows: $f is missing from $(basename "$zip")" >&2; exit 1; }
done
(cd "$top/examples" && "$wine" ../look_cat.exe look_cat.ini </dev/null >/dev/null)
grep -q $'^ QUARTE~1.TXT  ----------       59 byte\r$' "$top/examples/catalogs.log" || {
  echo "windows: the zip's look_cat.exe did not list the examples" >&2
  exit 1
}
mkdir -p "$repo/build/packages"
cp "$zip" "$repo/build/packages/"
echo "== windows: $(basename "$zip") in build/packages"
