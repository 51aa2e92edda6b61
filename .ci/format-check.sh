#!/usr/bin/env bash
# Checks that every tracked C++ file is laid out as .clang-format says, and names the
# files that are not.
#
# Usage: .ci/format-check.sh          (CLANG_FORMAT=clang-format-NN picks another binary;
#                                      the default is the clang-format that .ci/run installs)
set -euo pipefail
cd "$(dirname "${BASH_SOURCE[0]}")/.."

clang_format=${CLANG_FORMAT:-clang-format}
command -v "$clang_format" >/dev/null 2>&1 || {
  echo "format check: $clang_format not found (apt-get install clang-format)" >&2
  exit 1
}

unformatted=()
checked=0
while IFS= read -r -d '' file; do
  checked=$((checked + 1))
  "$clang_format" --style=file --dry-run --Werror "$file" >/dev/null 2>&1 || unformatted+=("$file")
done < <(git ls-files -z -- '*.cc' '*.h' '*.cpp' '*.hpp')

if ((${#unformatted[@]})); then
  echo "format check: ${#unformatted[@]} of $checked files differ from .clang-format" \
       "($("$clang_format" --version)):" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "format check: fix them with: $clang_format -i --style=file FILE..." >&2
  exit 1
fi
echo "format check: $checked files match .clang-format"
