#!/usr/bin/env bash
# Installs a look_cat .deb with dpkg into a scratch root (its own dpkg database, no
# container, as root or not), runs the installed look_cat on the installed examples, checks
# its report, and removes the package again.
#
# Usage: .ci/deb-check.sh PACKAGE.deb
set -euo pipefail

deb=$(realpath "$1")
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
doc=$root/usr/share/doc/look_cat
[[ -x $bin ]] || fail "$bin is missing"
[[ -f $root/usr/share/man/man1/look_cat.1 ]] || fail "the manual page is missing"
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
