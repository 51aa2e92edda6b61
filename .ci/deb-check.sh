#!/usr/bin/env bash
# Checks a look_cat .deb: lintian at its strictest (-I -E --pedantic) must find no error
# and no warning; then the package is installed with dpkg into a scratch root (its own dpkg
# database, no container, as root or not), hardening-check must find every protection in
# the installed look_cat, which is run on the installed examples, its report checked, and
# the package removed again.
#
# Usage: .ci/deb-check.sh PACKAGE.deb [BUILD_DIR]
#        (from the root: .ci/deb-check.sh build/release/look-cat_*.deb build/release)
#
# Control-flow protection (CET) is marked in a program only when every object linked into
# it carries the mark, the C library's start files (Scrt1.o, crti.o) included. Where this
# system's start files carry none (Debian 12's and 13's), no program linked here can have
# it, Debian's own neither (hardening-check /usr/bin/ls says no there too): the check then
# says so, passes over that one line, and requires the mark on every object file of
# BUILD_DIR instead (given, or it fails). Where the start files carry it, the line must say
# yes like the others. Debian 13's hardening-check also has a line for arm64's branch
# protection, which only an arm64 program can have: on other architectures it is passed
# over.
set -euo pipefail

deb=$(realpath "$1")
build_dir=${2:-}
scratch=$(mktemp -d "${TMPDIR:-/tmp}/look_cat-deb.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
root=$scratch/root
mkdir -p "$root/var/lib/dpkg/info" "$root/var/lib/dpkg/updates"
touch "$root/var/lib/dpkg/status"
# The scratch root has no libc6 of its own: the dependencies are checked against this
# machine's packages instead, below.
# dpkg looks for ldconfig and start-stop-daemon on PATH, which a user's PATH may lack.
export PATH=$PATH:/usr/sbin:/sbin
dpkg_root=(dpkg --root="$root" --force-not-root --force-depends --log=/dev/null)

fail() { echo "deb check: $*" >&2; exit 1; }

[[ -f $deb ]] || fail "$1 not found (cpack in build/release makes it)"
command -v lintian >/dev/null 2>&1 || fail "lintian not found (apt-get install lintian)"
command -v hardening-check >/dev/null 2>&1 || fail "hardening-check not found (apt-get install devscripts)"
# Every tag is shown; an error (E:) or a warning (W:) fails the check. Lintian exits 1 for
# a tag it counts as failing, 2 when it could not check the package; its standard error
# holds no finding (as root it says only that it runs as root).
set +e
tags=$(lintian -I -E --pedantic "$deb" 2>"$scratch/lintian.err")
lintian_status=$?
set -e
((lintian_status <= 1)) || { cat "$scratch/lintian.err" >&2; fail "lintian could not check $deb"; }
[[ -z $tags ]] || printf '%s\n' "$tags" | sed 's/^/deb check: lintian: /'
if grep -qE '^[EW]: ' <<<"$tags"; then
  fail "lintian reports errors or warnings"
fi
echo "deb check: lintian: $(grep -c . <<<"$tags" || true) tags, no error, no warning"

depends=$(dpkg-deb -f "$deb" Depends)
echo "deb check: Depends: $depends"
[[ $depends == *libc6* ]] || fail "no libc6 among the dependencies: dpkg-shlibdeps did not run"
IFS=',' read -ra items <<<"$depends"
for item in "${items[@]}"; do
  name=$(sed -E 's/^ *([^ (]+).*/\1/' <<<"$item")
  dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q 'install ok installed' ||
    fail "dependency $name is not installed on this machine"
done

"${dpkg_root[@]}" -i "$deb" >/dev/null 2>"$scratch/dpkg.err" || { cat "$scratch/dpkg.err"; fail "dpkg -i failed"; }
status=$(dpkg-query --root="$root" -W -f='${Status}' look-cat)
[[ $status == "install ok installed" ]] || fail "look-cat is '$status' after dpkg -i"

bin=$root/usr/bin/look_cat
doc=$root/usr/share/doc/look-cat
[[ -x $bin ]] || fail "$bin is missing"
[[ -f $root/usr/share/man/man1/look_cat.1.gz ]] || fail "the manual page is missing"
for f in copyright changelog.gz CHANGELOG.md README.md; do
  [[ -f $doc/$f ]] || fail "$doc/$f is missing"
done
# Every line of hardening-check must say yes, but stack clash protection, which can say
# "unknown" only: its probes are found only in a function whose frame passes a page.
cet_unmarkable=false
if [[ $(dpkg --print-architecture) == amd64 ]] &&
   ! readelf -n "$(${CXX:-g++} -print-file-name=Scrt1.o)" 2>/dev/null | grep -q 'x86 feature: IBT, SHSTK'; then
  [[ -n $build_dir ]] || fail "this system's start files carry no CET mark: give the build folder"
  objects=$(find "$build_dir" -name '*.o' -path '*/CMakeFiles/*')
  [[ -n $objects ]] || fail "no object files in $build_dir"
  unmarked=$(while IFS= read -r o; do
               readelf -n "$o" | grep -q 'x86 feature: IBT, SHSTK' || echo "$o"
             done <<<"$objects")
  [[ -z $unmarked ]] || fail "object files without control-flow protection: $unmarked"
  echo "deb check: control-flow protection: all $(grep -c . <<<"$objects") object files of" \
       "$build_dir are marked; the line is not checked, as this system's start files" \
       "($(${CXX:-g++} -print-file-name=Scrt1.o)) carry no mark"
  cet_unmarkable=true
fi
# Its exit status counts every "no"; each line is judged here instead.
report=$(hardening-check "$bin" 2>&1) || true
echo "$report" | sed 's/^/deb check: hardening-check: /'
passed=(-e '^/' -e ': yes' -e 'Stack clash protection: unknown')
${cet_unmarkable:-false} && passed+=(-e 'Control flow integrity: no')
[[ $(dpkg --print-architecture) == arm64 ]] || passed+=(-e 'Branch Protection: no')
grep -q 'Position Independent Executable: yes' <<<"$report" || fail "hardening-check gave no report"
if grep -v "${passed[@]}" <<<"$report" | grep -q .; then
  fail "hardening-check: a protection is missing"
fi

cp -r "$doc/examples" "$scratch/examples"
set +e
(cd "$scratch/examples" && "$bin" look_cat.ini >"$scratch/stdout")
code=$?
set -e
((code == 0)) || fail "the installed look_cat ended with $code"
report=$scratch/examples/catalogs.log
[[ $(grep -c '^>Catalog of ' "$report") -eq 3 ]] || fail "catalogs.log lacks its three blocks"
grep -q $'^ QUARTE~1.TXT  ----------       59 byte\r$' "$report" || fail "catalogs.log lacks its entries"
grep -q $'^--- LOOK_CAT v1.3/DOS by Kestrova\r$' "$report" || fail "catalogs.log lacks its footer"

"${dpkg_root[@]}" -r look-cat >/dev/null 2>&1 || fail "dpkg -r failed"
[[ ! -e $bin ]] || fail "$bin is left after dpkg -r"
echo "deb check: $(basename "$deb") installs, runs and is removed in a scratch root"
