#!/usr/bin/env bash
# Reproducibility stage of CI: two fresh clones of the repository's last commit, in folders
# of different names and depths, each build the README's release packages (the .deb with
# the release preset, the Windows zip with the windows-release preset) and the source
# tarball (package_source); each pair must be the same, byte for byte. SOURCE_DATE_EPOCH
# is unset, so that the default (the last commit's date) is what is checked. The source
# tarball must hold exactly the files git tracks: no build/, no .git/.
#
# Usage: .ci/repro-check.sh   (JOBS=n caps the parallel jobs)
# The artefacts of the first clone are left in build/packages/ with their SHA-256 sums.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

. "$repo/.ci/lib.sh"
ci_install g++ cmake ninja-build git dpkg-dev file g++-mingw-w64-x86-64-posix

scratch=$(mktemp -d "${TMPDIR:-/tmp}/look_cat-repro.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
unset SOURCE_DATE_EPOCH
export CMAKE_BUILD_PARALLEL_LEVEL=$jobs

fail() { echo "repro: $*" >&2; exit 1; }

first="$scratch/a"
second="$scratch/second place/with a blank/look_cat"
for clone in "$first" "$second"; do
  echo "== repro: cloning into $clone"
  git clone -q "$repo" "$clone"
  (
    cd "$clone"
    cmake --preset release >/dev/null
    cmake --build --preset release >/dev/null
    (cd build/release && cpack >/dev/null && cmake --build . --target package_source >/dev/null)
    cmake --preset windows-release >/dev/null
    cmake --build --preset windows-release >/dev/null
    cpack --preset windows-release >/dev/null
  ) || fail "the build in $clone failed"
done

artefacts=()
for pattern in 'build/release/look-cat_*.deb' 'build/windows-release/look_cat-*-win64.zip' \
               'build/release/look_cat-*.tar.gz'; do
  # shellcheck disable=SC2206  # the pattern is meant to expand
  one=("$first"/$pattern)
  other=("$second"/$pattern)
  [[ ${#one[@]} -eq 1 && -f ${one[0]} && ${#other[@]} -eq 1 && -f ${other[0]} ]] ||
    fail "not one $pattern in each clone"
  [[ $(basename "${one[0]}") == "$(basename "${other[0]}")" ]] || fail "names differ: ${one[0]} ${other[0]}"
  cmp "${one[0]}" "${other[0]}" || fail "$(basename "${one[0]}") differs between the two clones"
  echo "== repro: $(basename "${one[0]}"): the same in both clones ($(stat -c %s "${one[0]}") bytes)"
  artefacts+=("${one[0]}")
done

# The source tarball: the tracked files under look_cat-X.Y.Z/, nothing else.
tarball=${artefacts[2]}
top=$(basename "$tarball" .tar.gz)
tracked=$(git -C "$first" -c core.quotepath=off ls-files | LC_ALL=C sort)
packed=$(tar -tzf "$tarball" | grep -v '/$' | sed "s|^$top/||" | LC_ALL=C sort)
[[ $packed == "$tracked" ]] || {
  diff <(echo "$tracked") <(echo "$packed") >&2 || true
  fail "$(basename "$tarball") holds other files than git tracks"
}
if tar -tzf "$tarball" | grep -E '(^|/)(build|\.git)(/|$)'; then
  fail "$(basename "$tarball") holds a build/ or .git/"
fi
echo "== repro: $(basename "$tarball"): the $(grep -c . <<<"$tracked") tracked files, no build/, no .git/"

mkdir -p "$repo/build/packages"
cp "${artefacts[@]}" "$repo/build/packages/"
(cd "$repo/build/packages" && sha256sum "${artefacts[@]##*/}" >SHA256SUMS && ls -l "${artefacts[@]##*/}" && cat SHA256SUMS)
echo "== repro: passed"
