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
#   floor     bench/stat_loop DIR > FILE: getdents64 and fstatat on each entry, the host
#             calls both make and nothing else (built here with c++ -O2)
# and prints the medians, minimum and maximum of both, the ratio of the medians (and the
# floor's median and its ratio to find's), look_cat's
# cost per file, and its peak memory (GNU time's maximum resident set size) in KiB and per
# file. With BASELINE=path/to/an/older/look_cat, the report of every catalog is also made
# by that binary and compared with cmp: any difference stops the script.
#
# Environment: RUNS (timed runs per command, default 5), MODES (default "free 2core
# pinned"), KINDS (default "short alias"), SCRATCH (parent of the scratch folder, default
# /tmp; put it on the disk you want to measure). Needs hyperfine, taskset, /usr/bin/time
# and python3 (Debian packages hyperfine, util-linux, time, python3). Run it by hand; CI
# does not.
#
# FSES (default "scratch") lists the file systems to measure on, each row naming its own:
#   scratch  the folder under SCRATCH;
#   xfs, btrfs  a file system made for the run in a 4 GiB loop file under SCRATCH (root,
#          losetup; mkfs.xfs from xfsprogs, mkfs.btrfs from btrfs-progs);
#   sshfs  the scratch folder mounted over the loopback by sshfs (openssh-server and sshfs):
#          an sshd of the run's own on a port of its own bound to 127.0.0.1, with a key made
#          for the run, stopped by its PID at the end. Both programs run in the catalog's
#          parent on the mount, so both reports (out.txt, find.txt) are written through it:
#          every write call is a request to sshfs and a message to the server;
#   sshfs-local  the same mount, but both programs run in a folder on the scratch disk
#          where `cat` is a link to the catalog on the mount: the listing goes through
#          sshfs, the reports do not (find follows the link with -H, look_cat as any path).
# A file system the host cannot give (no root, no FUSE, a tool missing) is skipped with a
# line that says why. CACHES (default "warm") lists the states of the caches before each
# timed run: warm (as the previous run left them), cold (caches dropped before each run,
# root only; a loop file system is also mounted again) and fresh (sshfs only: mounted
# again before each run, the first listing a user makes of it).
#
# On sshfs the caches are fixed by the mount options so that every run of a row meets the
# same state (its own defaults, a 20 s cache of names and attributes holding 10,000 paths
# and a kernel cache of names of 1 s, made each run depend on how long the runs before it
# took). The mount (made again after each catalog is made, so no listing of the folder
# from before is kept) has
#   dcache_timeout=86400, dcache_max_size above the largest catalog: sshfs keeps what the
#          server said of the folder's names and attributes for the whole run;
#   entry_timeout=0: the kernel keeps no name, so every stat of every run is a LOOKUP
#          request to sshfs (attr_timeout stays 1 s: the LOOKUP brings the attributes).
# The rows then mean
#   sshfs warm   the folder listed again while sshfs still holds it, the kernel's cache
#          gone (a user listing it again a few seconds later): every name is a request to
#          sshfs, answered from its memory, and the server sees only the report's writes;
#   sshfs fresh  mounted again before each run: the folder's names and attributes come
#          from the server (READDIR), every name is a LOOKUP of a name the kernel has
#          never seen;
#   sshfs cold   fresh, with the host's caches dropped too (the server's disk).
# Anything else that drops the host's caches during a warm row (another benchmark's cold
# runs) takes the kernel's inodes of the mount with it: such runs show as outliers. To count
# the requests of one run: `perf record -e fuse:fuse_request_send -a -- COMMAND` (then
# `perf script`, one line a request with its opcode) and `sshfs -d` (every SFTP message).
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
read -r -a fses <<< "${FSES:-scratch}"
read -r -a caches <<< "${CACHES:-warm}"
largest=0
for count in "${counts[@]}"; do [ "$count" -le "$largest" ] || largest=$count; done

for tool in hyperfine taskset /usr/bin/time python3; do
  command -v "$tool" >/dev/null || { echo "listing_bench: $tool is missing" >&2; exit 1; }
done
[ -x "$look_cat" ] || { echo "listing_bench: no binary at $look_cat" >&2; exit 1; }
[ -z "$baseline" ] || [ -x "$baseline" ] || { echo "listing_bench: no binary at $baseline" >&2; exit 1; }

# Short folder names: the tool sees only the first characters of a search pattern.
scratch=$(mktemp -d "${SCRATCH:-/tmp}/lcbench.XXXXXX")
floor="$scratch/stat_loop"
"${CXX:-c++}" -std=c++20 -O2 -o "$floor" "$here/bench/stat_loop.cc"
loop_dev=""
sshd_pid=""
mounted=()
cleanup() {
  local m
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || umount -l "$m" 2>/dev/null || true; done
  [ -z "$loop_dev" ] || losetup -d "$loop_dev" 2>/dev/null || true
  [ -z "$sshd_pid" ] || kill "$sshd_pid" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT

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
    short) (cd "$1/cat" && seq -f 'F%07.0f.DAT' 1 "$3" | xargs touch) ;;
    alias) (cd "$1/cat" && seq -f 'a_rather_long_shared_prefix_%07.0f.data' 1 "$3" | xargs touch) ;;
    *) echo "listing_bench: unknown kind $2" >&2; exit 1 ;;
  esac
  printf '[common]\r\nscreen=0\r\ncountsec=1\r\n[DIR1]\r\nCatalog=cat\r\nOutput=out.txt\r\n' \
    > "$1/bench.ini"
}

# ---- The file systems ----------------------------------------------------------------
# fs_ready FS: 0 when FS can be measured here (made and mounted on first use), else a line
# on the standard error that says why not. fs_root FS: where its catalogs are made; fs_view
# FS: where they are listed (the sshfs mount of the same folder); run_dir FS NAME: where the
# programs run and write their reports for the catalog NAME.
sshfs_port=""
sshfs_key=""

fs_root() {
  case "$1" in
    scratch) echo "$scratch/scratch" ;;
    xfs | btrfs) echo "$scratch/$1" ;;
    sshfs | sshfs-local) echo "$scratch/sshfs-backing" ;;
  esac
}

fs_view() {
  case "$1" in
    sshfs | sshfs-local) echo "$scratch/sshfs" ;;
    *) fs_root "$1" ;;
  esac
}

run_dir() {
  case "$1" in
    sshfs-local) echo "$scratch/local/$2" ;;
    *) echo "$(fs_view "$1")/$2" ;;
  esac
}

skip() { echo "listing_bench: $1 skipped: $2" >&2; return 1; }

# The caches' options: see the header.
sshfs_command() {
  echo "sshfs -p $sshfs_port -o IdentityFile=$sshfs_key,StrictHostKeyChecking=no" \
    "-o UserKnownHostsFile=/dev/null,LogLevel=ERROR" \
    "-o dir_cache=yes,dcache_timeout=86400,dcache_max_size=$((2 * largest + 1000)),entry_timeout=0" \
    "$(id -un)@127.0.0.1:$(fs_root sshfs) $(fs_view sshfs)"
}

# Mounted again: nothing that sshfs or the kernel learnt of the folder before is kept.
sshfs_remount() {
  # shellcheck disable=SC2091 # the command's words, as hyperfine's --prepare runs them too
  umount "$(fs_view sshfs)" && $(sshfs_command)
}

fs_ready() {
  local fs=$1 root
  root=$(fs_root "$fs")
  [ ! -d "$root" ] || return 0
  case "$fs" in
    scratch) mkdir -p "$root" ;;
    xfs | btrfs)
      [ "$(id -u)" -eq 0 ] || { skip "$fs" "needs root (losetup, mount)"; return 1; }
      command -v "mkfs.$fs" >/dev/null || { skip "$fs" "no mkfs.$fs"; return 1; }
      [ -z "$loop_dev" ] || umount_loop
      truncate -s 4G "$scratch/$fs.img"
      "mkfs.$fs" -q "$scratch/$fs.img" >/dev/null 2>&1 || "mkfs.$fs" -f "$scratch/$fs.img" >/dev/null
      loop_dev=$(losetup -f --show "$scratch/$fs.img") || { skip "$fs" "no loop device"; return 1; }
      mkdir -p "$root"
      mount "$loop_dev" "$root" || { skip "$fs" "mount failed"; return 1; }
      mounted+=("$root")
      ;;
    sshfs-local) fs_ready sshfs ;;
    sshfs)
      [ -e /dev/fuse ] || { skip sshfs "no FUSE (/dev/fuse)"; return 1; }
      command -v sshfs >/dev/null || { skip sshfs "no sshfs"; return 1; }
      [ -x /usr/sbin/sshd ] || { skip sshfs "no sshd (openssh-server)"; return 1; }
      mkdir -p "$root" "$(fs_view sshfs)" "$scratch/ssh"
      sshfs_key="$scratch/ssh/key"
      ssh-keygen -q -t ed25519 -N '' -f "$sshfs_key"
      ssh-keygen -q -t ed25519 -N '' -f "$scratch/ssh/host_key"
      sshfs_port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
      cat > "$scratch/ssh/sshd_config" <<CONF
ListenAddress 127.0.0.1
Port $sshfs_port
HostKey $scratch/ssh/host_key
AuthorizedKeysFile $sshfs_key.pub
PasswordAuthentication no
PermitRootLogin prohibit-password
StrictModes no
PidFile $scratch/ssh/sshd.pid
Subsystem sftp internal-sftp
CONF
      mkdir -p /run/sshd
      /usr/sbin/sshd -f "$scratch/ssh/sshd_config" -D -e 2> "$scratch/ssh/sshd.log" &
      sshd_pid=$!
      sleep 1
      # shellcheck disable=SC2091 # the command's words, as hyperfine's --prepare runs them too
      $(sshfs_command) || { skip sshfs "the mount failed"; return 1; }
      mounted+=("$(fs_view sshfs)")
      ;;
    *) echo "listing_bench: unknown file system $fs" >&2; exit 1 ;;
  esac
}

umount_loop() {
  local m
  for m in "$scratch/xfs" "$scratch/btrfs"; do
    mountpoint -q "$m" && umount "$m"
    rm -rf "$m"
  done
  losetup -d "$loop_dev"
  loop_dev=""
  rm -f "$scratch"/*.img
}

# The command hyperfine runs before each timed run for a state of the caches; "" for warm.
prepare_for() {  # fs, cache
  case "$2" in
    warm) echo "" ;;
    cold)
      [ "$(id -u)" -eq 0 ] || { skip "$1 cold" "dropping caches needs root"; return 1; }
      case "$1" in
        xfs | btrfs)
          echo "sync; umount $(fs_root "$1") && mount $loop_dev $(fs_root "$1"); echo 3 > /proc/sys/vm/drop_caches" ;;
        sshfs | sshfs-local) echo "umount $(fs_view sshfs); sync; echo 3 > /proc/sys/vm/drop_caches; $(sshfs_command)" ;;
        *) echo "sync; echo 3 > /proc/sys/vm/drop_caches" ;;
      esac
      ;;
    fresh)
      case "$1" in sshfs | sshfs-local) ;; *) skip "$1 fresh" "only sshfs is mounted afresh"; return 1 ;; esac
      echo "umount $(fs_view sshfs); $(sshfs_command)"
      ;;
    *) echo "listing_bench: unknown cache state $2" >&2; exit 1 ;;
  esac
}

printf '%-11s %-5s %-8s %-6s %-7s %9s %9s %9s %9s %9s %9s %6s %9s %6s %8s %9s %8s\n' fs cache files \
  names cpus look_med look_min look_max find_med find_min find_max ratio floor_med floor ns/file \
  peak_KiB B/file
for fs in "${fses[@]}"; do
  fs_ready "$fs" || continue
  for count in "${counts[@]}"; do
    for kind in "${kinds[@]}"; do
      make_catalog "$(fs_root "$fs")/$kind$count" "$kind" "$count"
      dir=$(run_dir "$fs" "$kind$count")
      case "$fs" in
        sshfs-local)
          mkdir -p "$dir"
          cp "$(fs_root "$fs")/$kind$count/bench.ini" "$dir/"
          ln -sfn "$(fs_view "$fs")/$kind$count/cat" "$dir/cat"
          ;;
      esac
      case "$fs" in sshfs | sshfs-local) sshfs_remount ;; esac
      if [ -n "$baseline" ]; then
        (cd "$dir" && "$baseline" bench.ini > /dev/null && mv out.txt "$scratch/before.txt")
      fi
      for cache in "${caches[@]}"; do
        prepare=$(prepare_for "$fs" "$cache") || continue
        for mode in "${modes[@]}"; do
          pin=$(pin_of "$mode")
          json="$scratch/run.json"
          prep=()
          [ -z "$prepare" ] || prep=(--prepare "$prepare")
          # With a baseline, it is timed in the same run; its last report is compared, and the
          # run of look_cat that measures the peak memory makes the report checked below.
          base=()
          [ -z "$baseline" ] || base=(-n baseline "cd '$dir' && $pin'$baseline' bench.ini > /dev/null")
          # The commands run in $dir: a remount under it would leave them in the old mount.
          (cd "$scratch" && hyperfine --style none --warmup 1 --runs "$runs" "${prep[@]}" \
            --export-json "$json" \
            -n look_cat "cd '$dir' && $pin'$look_cat' bench.ini > /dev/null" \
            -n find "cd '$dir' && ${pin}find -H cat -maxdepth 1 -type f -printf '%f %s\n' > find.txt" \
            -n floor "cd '$dir' && ${pin}'$floor' cat > floor.txt" \
            "${base[@]}") > /dev/null
          if [ -n "$baseline" ]; then
            cmp "$scratch/before.txt" "$dir/out.txt" || { echo "listing_bench: baseline reports differ" >&2; exit 1; }
          fi
          # shellcheck disable=SC2086
          peak=$(cd "$dir" && $pin /usr/bin/time -f '%M' "$look_cat" bench.ini 2>&1 >/dev/null | tail -n 1)

          lines=$(grep -c 'byte' "$dir/out.txt")
          [ "$lines" -eq "$count" ] || { echo "listing_bench: $lines entries, not $count" >&2; exit 1; }
          if [ -n "$baseline" ]; then
            cmp "$scratch/before.txt" "$dir/out.txt" || { echo "listing_bench: reports differ" >&2; exit 1; }
          fi
          python3 - "$json" "$count" "$kind" "$mode" "$peak" "$fs" "$cache" <<'PY'
import json, statistics, sys
results = json.load(open(sys.argv[1]))["results"]
n, kind, mode, peak = int(sys.argv[2]), sys.argv[3], sys.argv[4], int(sys.argv[5])
look, find, floor = results[0]["times"], results[1]["times"], results[2]["times"]
lm, fm, om = statistics.median(look), statistics.median(find), statistics.median(floor)
print("%-11s %-5s %-8d %-6s %-7s %9.4f %9.4f %9.4f %9.4f %9.4f %9.4f %6.2f %9.4f %6.2f %8.0f %9d %8.0f" % (
    sys.argv[6], sys.argv[7], n, kind, mode, lm, min(look), max(look), fm, min(find), max(find),
    lm / fm, om, om / fm, lm / n * 1e9, peak, peak * 1024 / n))
if len(results) > 3:
    base = results[3]["times"]
    bm = statistics.median(base)
    print("%-11s %-5s %-8d %-6s %-7s %9.4f %9.4f %9.4f baseline; ratio to find %.2f" % (
        sys.argv[6], sys.argv[7], n, kind, mode, bm, min(base), max(base), bm / fm))
PY
        done
      done
      rm -rf "$(fs_root "$fs")/${kind:?}$count"
      [ "$fs" != sshfs-local ] || rm -rf "$dir"
    done
  done
done
