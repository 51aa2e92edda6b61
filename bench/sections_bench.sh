#!/usr/bin/env bash
# Runs look_cat over 4,000 sections of a 16,001-line configuration whose catalogs are all
# empty, so nearly all the time is the store's section and key lookups (each read scans
# from the first line, as the store does) and the 4,000 report openings.
#
# Usage: bench/sections_bench.sh [path/to/look_cat]   (default: build/release/app/look_cat)
# Prints the median wall time of 5 runs.
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
look_cat=$(realpath "${1:-$repo/build/release/app/look_cat}")
work=$(mktemp -d "${TMPDIR:-/tmp}/look_cat-sections.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir "$work/empty"

# Three lines of [common], 3,998 sections of four lines and two of three: 16,001 lines.
{
  printf '[common]\r\ncountsec=4000\r\nscreen=0\r\n'
  for ((i = 1; i <= 4000; i++)); do
    printf '[DIR%d]\r\nCatalog=empty\r\nOutput=dir.txt\r\n' "$i"
    if ((i <= 3998)); then printf 'Maska=*.TXT\r\n'; fi
  done
} >"$work/BENCH.INI"
lines=$(grep -c '' "$work/BENCH.INI")
echo "configuration: $lines lines"

cd "$work"
times=()
for run in 1 2 3 4 5; do
  start=$(date +%s%N)
  "$look_cat" BENCH.INI >/dev/null
  end=$(date +%s%N)
  times+=($(((end - start) / 1000000)))
done
sorted=($(printf '%s\n' "${times[@]}" | sort -n))
echo "runs (ms): ${times[*]}"
echo "median: ${sorted[2]} ms for 4,000 sections"
