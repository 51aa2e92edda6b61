#!/usr/bin/env bash
# Listing benchmark: look_cat against find on one catalog of many empty files.
#
#   bench/listing_bench.sh [LOOK_CAT] [COUNTS...]
#
# LOOK_CAT is the binary to time (default: build/release/app/look_cat, built by
# `cmake --preset release && cmake --build --preset release`). COUNTS are the catalog sizes
# (default: 20000 200000). For each size it makes a scratch folder with a catalog of that
# many empty files, then times, in the same hyperfine run,
#   look_cat  listing the catalog into a report file (one section, no echo), and
#   find      find DIR -maxdepth 1 -type f -printf '%f %s\n' > FILE
# and prints the medians, their ratio, look_cat's cost per file and its peak memory
# (GNU time's maximum resident set size). Needs hyperfine (Debian package "hyperfine") and
# /usr/bin/time (package "time"). Run it by hand; CI does not.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
look_cat=$(realpath "${1:-$here/build/release/app/look_cat}")
shift || true
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(20000 200000)
runs=${RUNS:-10}

for tool in hyperfine /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "listing_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$look_cat" ] || { echo "listing_bench: no binary at $look_cat" >&2; exit 1; }

# Short folder names: the tool sees only 79 characters of a search pattern.
scratch=$(mktemp -d /tmp/lcbench.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

median() {  # median of the "times" of the hyperfine result $1, command $2, in seconds
  python3 -c 'import json,statistics,sys
r=json.load(open(sys.argv[1]))["results"][int(sys.argv[2])]
print("%.6f" % statistics.median(r["times"]))' "$1" "$2"
}

printf '%-8s %12s %12s %7s %14s %10s\n' files look_cat_s find_s ratio ns_per_file peak_KiB
for count in "${counts[@]}"; do
  dir="$scratch/n$count"
  mkdir -p "$dir/cat"
  # Valid 8.3 names: each keeps its own name as its DOS name.
  (cd "$dir/cat" && seq -f 'F%07g.DAT' 1 "$count" | xargs touch)
  printf '[common]\r\nscreen=0\r\ncountsec=1\r\n[DIR1]\r\nCatalog=cat\r\nOutput=out.txt\r\n' \
    > "$dir/bench.ini"

  json="$scratch/n$count.json"
  (cd "$dir" && hyperfine --style none --warmup 2 --runs "$runs" --export-json "$json" \
    -n look_cat "'$look_cat' bench.ini > /dev/null" \
    -n find "find cat -maxdepth 1 -type f -printf '%f %s\n' > find.txt") >&2

  lines=$(grep -c 'byte' "$dir/out.txt")
  [ "$lines" -eq "$count" ] || { echo "listing_bench: $lines entries, not $count" >&2; exit 1; }

  look=$(median "$json" 0)
  fnd=$(median "$json" 1)
  peak=$(cd "$dir" && /usr/bin/time -f '%M' "$look_cat" bench.ini 2>&1 >/dev/null | tail -n 1)
  python3 -c 'import sys
n,l,f,p=int(sys.argv[1]),float(sys.argv[2]),float(sys.argv[3]),sys.argv[4]
print("%-8d %12.4f %12.4f %7.2f %14.0f %10s" % (n,l,f,l/f,l/n*1e9,p))' "$count" "$look" "$fnd" "$peak"
done
