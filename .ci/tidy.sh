#!/usr/bin/env bash
# clang-tidy stage of CI: configures the tidy preset (clang, whose compile_commands.json
# holds no GCC-only flag) and runs the checks of .clang-tidy over every source of ours in
# it; any finding fails the stage (.clang-tidy makes every warning an error).
#
# Usage: .ci/tidy.sh [FILE-REGEX]   (default: every file of the compile database)
# JOBS limits the parallel clang-tidy processes (default: all processors).
set -euo pipefail

repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}

. "$repo/.ci/lib.sh"
ci_install clang clang-tidy cmake ninja-build libgtest-dev

cd "$repo"
cmake --preset tidy >/dev/null
run-clang-tidy -quiet -j "$jobs" -p build/tidy "$@"
