#!/usr/bin/env bash
# Windows stage of CI: cross-build look_cat with mingw-w64 and run the whole test suite
# (unit and end-to-end) under Wine, with the README's presets: `windows` in build/windows,
# then `windows-release` in build/windows-release for the zip.
#
# Usage: .ci/windows-stage.sh
#
# After the suite it cross-builds the tool alone in Release, packs the zip with CPack
# (look_cat.exe, the README, LICENSE and the examples), runs the packed look_cat.exe on
# the packed examples under Wine, checks its version resource and manifest, and leaves the
# zip in build/packages/ of the repository.
#
# Installs g++-mingw-w64-x86-64-posix, wine64 and googletest when they are missing (with
# .ci/lib.sh), makes one Wine prefix for the run, starts the Wine server with its input
# and output on /dev/null (a server that inherits CTest's pipes keeps them open, and every
# test then waits for it), builds with warnings as errors (the presets), runs ctest, and
# stops the server on every way out.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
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
cleanup() {
  local status=$?
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w </dev/null >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
  echo "== windows: done in $((SECONDS - stage_start)) s, status $status"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

step "starting the Wine server and making the prefix $WINEPREFIX"
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot --init </dev/null >/dev/null 2>&1

# ---- Configure, build, test ---------------------------------------------------------
cd "$repo"
step "configuring the windows preset in build/windows"
cmake --preset windows -DCMAKE_CROSSCOMPILING_EMULATOR="$wine"

step "building"
cmake --build --preset windows --parallel "$jobs"

step "testing under Wine"
# Under load Wine now and then fails to start a test's process (the test fails in 0.01 s
# with no output at all); a test that fails is run once more, so that only one that fails
# twice fails the stage.
ctest --preset windows --parallel "$jobs" --repeat until-pass:2

# ---- The zip ------------------------------------------------------------------------
zip_build=$repo/build/windows-release
step "building the release zip with the windows-release preset in $zip_build"
cmake --preset windows-release
cmake --build --preset windows-release --parallel "$jobs"
rm -f "$zip_build"/look_cat-*-win64.zip
cpack --preset windows-release
zip=$(ls "$zip_build"/look_cat-*-win64.zip)

step "running the zip's look_cat.exe on its examples under Wine"
unpacked=$zip_build/unpacked
rm -rf "$unpacked"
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
# The version resource and the manifest (long paths, UTF-8) are in the packed program.
version=$(sed -n 's/^project(look_cat VERSION \([0-9.]*\) .*/\1/p' "$repo/CMakeLists.txt")
strings -e l "$top/look_cat.exe" | grep -qx "$version" || {
  echo "windows: look_cat.exe has no version resource of $version" >&2
  exit 1
}
for setting in '<longPathAware[^>]*>true</longPathAware>' '<activeCodePage[^>]*>UTF-8</activeCodePage>'; do
  grep -aq "$setting" "$top/look_cat.exe" || {
    echo "windows: look_cat.exe's manifest lacks $setting" >&2
    exit 1
  }
done
echo "== windows: look_cat.exe carries version $version, long-path awareness and UTF-8"
mkdir -p "$repo/build/packages"
cp "$zip" "$repo/build/packages/"
echo "== windows: $(basename "$zip") in build/packages"
