#!/usr/bin/env bash
# Reproducibility stage of CI: two fresh clones of the repository's last commit, in folders
# of different names and depths, each build the README's release packages (the .deb with
# the release preset, the Windows zip with the windows-release preset) and the source
# tarball (package_source); each pair must be the same, byte for byte. SOURCE_DATE_EPOCH
# is unset, so that the default (the last commit's date) is what is checked. The second
# clone is made and built in another time zone and under another umask (PST8PDT and 077,
# the first UTC and 022), so that neither can enter a package. The source tarball must
# hold exactly the files git tracks, with git's modes: no build/, no .git/.
# Then a build folder configured where git is not on PATH (as before git was installed):
# cpack refuses its source tarball while git is missing, and once git is on PATH packs
# the tracked files alone, with the last commit's time.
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
  if [[ $clone == "$first" ]]; then zone=UTC0 mask=022; else zone=PST8PDT mask=077; fi
  echo "== repro: cloning into $clone and building there (TZ=$zone, umask $mask)"
  (
    umask "$mask"
    export TZ=$zone
    git clone -q "$repo" "$clone"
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
# Modes as git has them whatever the umask: 0755 for the executable files and for the
# folders, 0644 for the other files.
modes=$(git -C "$first" -c core.quotepath=off ls-files --stage |
        sed -E 's/^100755 [^\t]*\t/-rwxr-xr-x /; s/^100644 [^\t]*\t/-rw-r--r-- /' | LC_ALL=C sort)
packed_modes=$(tar -tvzf "$tarball" | grep -v '^d' |
               sed -E "s|^([^ ]+) .* $top/|\1 |" | LC_ALL=C sort -k2)
[[ $packed_modes == "$(LC_ALL=C sort -k2 <<<"$modes")" ]] || {
  diff <(LC_ALL=C sort -k2 <<<"$modes") <(echo "$packed_modes") >&2 || true
  fail "$(basename "$tarball"): the files' modes are not git's"
}
if tar -tvzf "$tarball" | grep '^d' | grep -v '^drwxr-xr-x '; then
  fail "$(basename "$tarball"): folders that are not 0755"
fi
echo "== repro: $(basename "$tarball"): the $(grep -c . <<<"$tracked") tracked files with git's modes, no build/, no .git/"

# git is looked for when cpack runs. A PATH of every program but git, and a configure
# that looks nowhere else, stand for a machine where git is not installed yet.
nogit=$scratch/path-without-git
mkdir -p "$nogit"
IFS=: read -ra path_dirs <<<"$PATH"
for dir in "${path_dirs[@]}"; do
  for tool in "$dir"/*; do
    name=${tool##*/}
    [[ $name != git && -x $tool && ! -e $nogit/$name ]] && ln -s "$tool" "$nogit/$name"
  done
done
PATH=$nogit command -v git >/dev/null && fail "git is still found without it"
gitless=$first/build/gitless
echo untracked >"$first/untracked-note.txt"
PATH=$nogit cmake -S "$first" -B "$gitless" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DBUILD_TESTING=OFF -DCMAKE_FIND_USE_CMAKE_SYSTEM_PATH=OFF >"$scratch/gitless.log" 2>&1 ||
  { cat "$scratch/gitless.log"; fail "the configure without git failed"; }
if (cd "$gitless" && PATH=$nogit cpack --config CPackSourceConfig.cmake >"$scratch/gitless.log" 2>&1); then
  cat "$scratch/gitless.log"
  fail "a source tarball was made from a git work tree without git"
fi
tr -s '\n ' '  ' <"$scratch/gitless.log" | grep -q 'git is not found' || { cat "$scratch/gitless.log"; fail "no reason given"; }
[[ ! -e $gitless/$(basename "$tarball") ]] || fail "a source tarball was left without git"
echo "== repro: without git on PATH, cpack refuses the source tarball of a git work tree"
(cd "$gitless" && cpack --config CPackSourceConfig.cmake >"$scratch/gitless.log" 2>&1) ||
  { cat "$scratch/gitless.log"; fail "the source tarball with git, after a configure without it, failed"; }
late=$gitless/$(basename "$tarball")
late_packed=$(tar -tzf "$late" | grep -v '/$' | sed "s|^$top/||" | LC_ALL=C sort)
[[ $late_packed == "$tracked" ]] || {
  diff <(echo "$tracked") <(echo "$late_packed") >&2 || true
  fail "with git found only when cpack runs, $(basename "$late") holds other files than git tracks"
}
commit_time=$(TZ=UTC0 date -d "@$(git -C "$first" log -1 --format=%ct)" '+%Y-%m-%d %H:%M:%S')
late_times=$(TZ=UTC0 tar --full-time -tvzf "$late" | awk '{print $4 " " $5}' | sort -u)
[[ $late_times == "$commit_time" ]] ||
  fail "with git found only when cpack runs, $(basename "$late") holds the times $late_times, not the commit's ($commit_time)"
echo "== repro: git found when cpack runs: the tracked files alone, at the commit's time ($commit_time UTC)"

mkdir -p "$repo/build/packages"
cp "${artefacts[@]}" "$repo/build/packages/"
(cd "$repo/build/packages" && sha256sum "${artefacts[@]##*/}" >SHA256SUMS && ls -l "${artefacts[@]##*/}" && cat SHA256SUMS)
echo "== repro: passed"
