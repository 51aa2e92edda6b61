#!/usr/bin/env bash
# Fuzz stage of CI: builds the libFuzzer targets of fuzz/ (the fuzz preset: clang with
# ASan and UBSan) and runs each for a bounded time on a copy of its seed corpus, in a
# temporary folder so that the repository stays clean. The targets run side by side. Any
# finding (a crash, a sanitizer report, a property that does not hold, a leak, an input
# that runs longer than the timeout) fails the stage; the folder is then kept, with the
# input that caused it and the target's log.
#
# Usage: .ci/fuzz.sh [SECONDS_PER_TARGET]   (default 60)
# JOBS limits the build's parallel jobs (default: all processors), as in the other scripts.
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
seconds=${1:-60}
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
targets=(ini_store_fuzz ini_update_fuzz dos_names_fuzz dos_names_reference_fuzz wildcard_fuzz
         search_fuzz)

# ---- Packages: clang and its runtime libraries (libFuzzer, the sanitizers) ----------
. "$repo/.ci/lib.sh"
ci_install clang libclang-rt-dev cmake ninja-build

# ---- Build --------------------------------------------------------------------------
echo "== fuzz: build"
cd "$repo"
cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j"$jobs"

# ---- Run ----------------------------------------------------------------------------
work=$(mktemp -d "${TMPDIR:-/tmp}/look_cat_fuzz.XXXXXX")
echo "== fuzz: ${seconds} s per target, in $work"

# Inputs too large for the corpus (each takes about a second under the sanitizers), run
# once after the fuzzing: the line list's limit and one beyond it, and a line of 100,000
# characters.
mkdir -p "$work/large"
{ printf '[common]\n'; head -n 16379 < <(yes k=v); printf '\r\n\032'; } >"$work/large/lines_16380"
head -n 16381 < <(yes a) >"$work/large/lines_16381"
{ printf '[common]\nfile='; head -c 100000 /dev/zero | tr '\0' x; printf '\n'; } >"$work/large/line_100000"

pids=()
for t in "${targets[@]}"; do
  mkdir -p "$work/$t/corpus" "$work/$t/artifacts"
  cp "$repo/fuzz/corpus/$t/"* "$work/$t/corpus/"
  (
    cd "$work/$t"
    "$repo/build/fuzz/fuzz/$t" -max_total_time="$seconds" -timeout=25 -print_final_stats=1 \
      -artifact_prefix="$work/$t/artifacts/" corpus >log 2>&1
    if [[ $t == ini_store_fuzz ]]; then
      "$repo/build/fuzz/fuzz/$t" -timeout=25 "$work/large/"* >>log 2>&1
    fi
  ) &
  pids+=($!)
done

failed=0
for i in "${!targets[@]}"; do
  t=${targets[$i]}
  if wait "${pids[$i]}"; then
    runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/$t/log")
    echo "== fuzz: $t: ${runs:-?} executions, no finding"
  else
    failed=1
    echo "== fuzz: $t: FINDING (log and input in $work/$t)"
    grep -E 'property does not hold|ERROR:|SUMMARY:|Test unit written' "$work/$t/log" || tail -n 30 "$work/$t/log"
  fi
done

if ((failed)); then
  echo "== fuzz: failed; $work is kept"
  exit 1
fi
rm -rf "$work"
echo "== fuzz: passed"
