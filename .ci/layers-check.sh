#!/usr/bin/env bash
# Checks the layers' seams in the tracked sources of the product (tests aside):
#   - every include points down: app -> inistore -> dos -> host (app may use dos too);
#   - in dos/, the host table is reached only from the frame of a host call
#     (service_call.h, service_call.cc), the stat threads (stat_threads.cc) and the end of
#     the run (termination.cc).
# Names every line that breaks one.
#
# Usage: .ci/layers-check.sh
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

failed=0
product() {  # FOLDER: its tracked sources, tests aside
  git ls-files -- "$1/*.cc" "$1/*.h" | grep -v '_test\.cc$' || true
}
refuse() {  # WHAT FILE...: lines of FILE... that match the pattern WHAT
  local pattern=$1
  shift
  (($#)) || return 0
  if grep -nE "$pattern" "$@"; then failed=1; fi
}

mapfile -t host_files < <(product host)
mapfile -t dos_files < <(product dos)
mapfile -t inistore_files < <(product inistore)
refuse '#include "(dos|inistore|app)/' "${host_files[@]}"
refuse '#include "(inistore|app)/' "${dos_files[@]}"
refuse '#include "app/' "${inistore_files[@]}"

seam=()
for file in "${dos_files[@]}"; do
  case $file in
    dos/service_call.h | dos/service_call.cc | dos/stat_threads.cc | dos/termination.cc) ;;
    *) seam+=("$file") ;;
  esac
done
refuse 'host::Host\(\)' "${seam[@]}"

if ((failed)); then
  echo "layers check: the lines above break a seam (an include that points up, or the host" \
       "reached outside the frame of dos/service_call.h)" >&2
  exit 1
fi
echo "layers check: every include points down; dos/ reaches the host through its frame"
