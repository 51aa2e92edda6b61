#!/usr/bin/env bash
# Listing benchmark: look_cat against find on catalogs of many empty files.
#
#   bench/listing_bench.sh [LOOK_CAT] [COUNTS...]
#
# LOOK_CAT is the binary to time (default: build/release/app/look_cat, built by
# `cmake --preset release && cmake --build --preset release`). COUNTS are the catalog sizes
# (default: 20000 200000 1000000). For each size and each kind of names
#   short  valid 8.3 names (F0000001.DAT ...): each keeps its own name as its DOS name;
#   alias  long names sharing one long prefix (a_rather_long_shared_prefix_0000001.data):
#          every one needs a NAME~N.EXT alias, all from the same key,
# it makes a catalog of that many empty files in a scratch folder, then, for each CPU set
#   free   no pinning,
#   2core  both programs on CPUs 0 and 1 (taskset -c 0,1),
#   pinned both programs on CPU 0 (taskset -c 0),
# times in one hyperfine run
#   look_cat  listing the catalog into a report file (one section, no echo), and
#   find      find DIR -maxdepth 1 -type f -printf '%f %s\n' > FILE
# and prints the medians, minimum and maximum of both, the ratio of the medians, look_cat's
# cost per file, and its peak memory (GNU time's maximum resident set size) in KiB and per
# file. With BASELINE=path/to/an/older/look_cat, the report of every catalog is also made
# by that binary and compared with cmp: any difference stops the script.
#
# Environment: RUNS (timed runs per command, default 5), MODES (default "free 2core
# pinned"), KINDS (default "short alias"), SCRATCH (parent of the scratch folder, default
# /tmp; put it on the disk you want to measure). Needs hyperfine, taskset, /usr/bin/time
# and python3 (Debian packages hyperfine, util-linux, time, python3). Run it by hand; CI
# does not.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
look_cat=$(realpath "${1:-$here/build/release/app/look_cat}")
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(20000 200000 1000000)
runs=${RUNS:-5}
read -r -a modes <<< "${MODES:-free 2core pinned}"
read -r -a kinds <<< "${KINDS:-short alias}"
baseline=${BASELINE:-}

for tool in hyperfine taskset /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "listing_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$look_cat" ] || { echo "listing_bench: no binary at $look_cat" >&2; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "listing_bench: no binary at $baseline" >&2; exit 1; }

# Short folder names: the tool sees only the first characters of a search pattern.
scratch=$(mktemp -d "${SCRATCH:-/tmp}/lcbench.XXXXXX")
trap 'rm -rf "$scratch"' EXIT

pin_of() {
  case "$1" in
    free) echo "" ;;
    2core) echo "taskset -c 0,1 " ;;
    pinned) echo "taskset -c 0 " ;;
    *) echo "listing_bench: unknown mode $1" >&2; exit 1 ;;
  esac
}

make_catalog() {  # folder, kind, count
  mkdir -p "$1/cat"
  case "$2" in
    short) (cd "$1/cat" && seq -f 'F%07g.DAT' 1 "$3" | xargs touch) ;;
    alias) (cd "$1/cat" && seq -f 'a_rather_long_shared_prefix_%07g.data' 1 "$3" | xargs touch) ;;
    *) echo "listing_bench: unknown kind $2" >&2; exit 1 ;;
  esac
  printf '[common]\r\nscreen=0\r\ncountsec=1\r\n[DIR1]\r\nCatalog=cat\r\nOutput=out.txt\r\n' \
    > "$1/bench.ini"
}

printf '%-8s %-6s %-7s %9s %9s %9s %9s %9s %9s %6s %8s %9s %8s\n' files names cpus \
  look_med look_min look_max find_med find_min find_max ratio ns/file peak_KiB B/file
for count in "${counts[@]}"; do
  for kind in "${kinds[@]}"; do
    dir="$scratch/$kind$count"
    make_catalog "$dir" "$kind" "$count"
    if [ -n "$baseline" ]; then
      (cd "$dir" && "$baseline" bench.ini > /dev/null && mv out.txt before.txt)
    fi
    for mode in "${modes[@]}"; do
      pin=$(pin_of "$mode")
      json="$scratch/$kind$count-$mode.json"
      (cd "$dir" && hyperfine --style none --warmup 1 --runs "$runs" --export-json "$json" \
        -n look_cat "$pin'$look_cat' bench.ini > /dev/null" \
        -n find "${pin}find cat -maxdepth 1 -type f -printf '%f %s\n' > find.txt") > /dev/null

      lines=$(grep -c 'byte' "$dir/out.txt")
      [ "$lines" -eq "$count" ] || { echo "listing_bench: $lines entries, not $count" >&2; exit 1; }
      if [ -n "$baseline" ]; then
        cmp "$dir/before.txt" "$dir/out.txt" || { echo "listing_bench: reports differ" >&2; exit 1; }
      fi
      # shellcheck disable=SC2086
      peak=$(cd "$dir" && $pin /usr/bin/time -f '%M' "$look_cat" bench.ini 2>&1 >/dev/null | tail -n 1)
      python3 - "$json" "$count" "$kind" "$mode" "$peak" <<'EOF'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
n, kind, mode, peak = int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
look, find = results[0]["times"], results[1]["times"]
lm, fm = statistics.median(look), statistics.median(find)
print("%-8d %-6s %-7s %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f %6.2f %8.0f %9d %8.0f" % (
    n, kind, mode, lm, min(look), max(look), fm, min(find), max(find), lm / fm,
    lm / n * 1e9, peak, peak * 1024 / n))
EOF
    done
    rm -rf "$dir"
  done
done
