# Shared by the CI scripts (.ci/run, .ci/fuzz.sh, .ci/windows-stage.sh): the one place that
# installs Debian packages. Sourced, not run:
#   . "$(dirname "${BASH_SOURCE[0]}")/lib.sh"
#   ci_install PACKAGE...

# ci_apt_update: refreshes the package lists, once for the whole CI run (the scripts that
# .ci/run starts inherit the mark), so that a fresh machine finds every package.
ci_apt_update() {
  [[ ${LOOK_CAT_APT_UPDATED:-} == 1 ]] && return 0
  echo "== apt-get update"
  ci_apt_get update -q
  export LOOK_CAT_APT_UPDATED=1
}

# ci_as_root COMMAND...: runs it as root, through sudo when this is not root.
ci_as_root() {
  if [[ $(id -u) -eq 0 ]]; then "$@"; else sudo "$@"; fi
}

# ci_install PACKAGE...: installs those of the packages that are not installed, with no
# recommended package (every package a script needs is named). Fails when one cannot be
# installed.
ci_install() {
  local p missing=()
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  ((${#missing[@]})) || return 0
  ci_apt_update
  echo "== installing ${missing[*]}"
  ci_apt_get install -y -q --no-install-recommends "${missing[@]}"
}

# ci_apt_get ARGUMENTS...: apt-get, as root, waiting while another apt or dpkg on the machine
# holds its locks (dpkg's for up to 10 minutes; the package lists' lock, which that setting
# does not cover, tried again every 10 s for as long).
ci_apt_get() {
  local try err status
  err=$(mktemp)
  for ((try = 1; try <= 60; try++)); do
    status=0
    ci_as_root env DEBIAN_FRONTEND=noninteractive \
      apt-get -o DPkg::Lock::Timeout=600 "$@" 2>"$err" || status=$?
    cat "$err" >&2
    if ((status == 0)) || ! grep -qiE 'could not (get|open) lock|unable to lock' "$err"; then
      break
    fi
    echo "== apt-get: a lock is held by another apt or dpkg; trying again in 10 s" >&2
    sleep 10
  done
  rm -f "$err"
  return "$status"
}

# ci_find_newest_clang: sets CI_NEWEST_CLANG to the newest clang-NN package that the
# freshly updated package lists offer ("clang-22"); fails when they offer none.
ci_find_newest_clang() {
  ci_apt_update
  CI_NEWEST_CLANG=$(apt-cache search --names-only '^clang-[0-9]+$' | cut -d' ' -f1 |
                    sort -t- -k2 -n | tail -n 1)
  [[ -n $CI_NEWEST_CLANG ]] || { echo "ci: the package lists offer no clang-NN" >&2; return 1; }
}
