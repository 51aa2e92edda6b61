#!/usr/bin/env bash
# Configuration reading benchmark: look_cat over a huge configuration of empty lines,
# against wc -l over the same file.
#
#   bench/config_bench.sh [LOOK_CAT] [MIB]
#
# LOOK_CAT is the binary to time (default: build/release/app/look_cat); MIB the size of the
# configuration in MiB (default 1024), every byte of it an LF. The file is made in a scratch
# folder under SCRATCH (default /tmp) and read once before the timing, so both programs read
# it from the cache. Prints the medians, minima and maxima of both (hyperfine, one warm-up
# run, then RUNS runs, default 5) and the ratio of the medians. With BASELINE=path/to/an/
# older/look_cat, that binary's standard output and exit code over the same file are
# compared with the timed binary's: any difference stops the script. Needs hyperfine and
# python3. Run it by hand; CI does not.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
look_cat=$(realpath "${1:-$here/build/release/app/look_cat}")
mib=${2:-1024}
runs=${RUNS:-5}
baseline=${BASELINE:-}

for tool in hyperfine python3; do
  command -v "$tool" >/dev/null || { echo "config_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$look_cat" ] || { echo "config_bench: no binary at $look_cat" >&2; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "config_bench: no binary at $baseline" >&2; exit 1; }

scratch=$(mktemp -d "${SCRATCH:-/tmp}/lcconf.XXXXXX")
trap 'rm -rf "$scratch"' EXIT
cd "$scratch"
python3 -c "
import sys
block = b'\n' * (1 << 20)
with open('big.ini', 'wb') as f:
    for _ in range(int(sys.argv[1])): f.write(block)
" "$mib"
cat big.ini > /dev/null

status() { "$@" > "$scratch/stdout" 2> /dev/null && echo 0 || echo $?; }
if [ -n "$baseline" ]; then
  old=$(status "$baseline" big.ini)
  mv stdout before.txt
  new=$(status "$look_cat" big.ini)
  [ "$old" = "$new" ] || { echo "config_bench: exit code $new, not $old" >&2; exit 1; }
  cmp before.txt stdout || { echo "config_bench: standard outputs differ" >&2; exit 1; }
fi

hyperfine --style none --warmup 1 --runs "$runs" --export-json run.json -i \
  -n look_cat "'$look_cat' big.ini > /dev/null 2>&1" -n wc "wc -l big.ini > /dev/null" > /dev/null
python3 - run.json "$mib" <<'EOF'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
look, wc = results[0]["times"], results[1]["times"]
lm, wm = statistics.median(look), statistics.median(wc)
print("%-6s %9s %9s %9s %9s %9s %9s %7s" % ("MiB", "look_med", "look_min", "look_max",
                                            "wc_med", "wc_min", "wc_max", "ratio"))
print("%-6s %9.3f %9.3f %9.3f %9.3f %9.3f %9.3f %7.1f" % (
    sys.argv[2], lm, min(look), max(look), wm, min(wc), max(wc), lm / wm))
EOF
