#!/bin/sh
# Formats a manual page with man's and groff's warnings on, 80 columns wide; any warning,
# and any line wider than the 80 columns, fails.
# Usage: man_check.sh PAGE. Exits 77 (skipped) where man is not installed.
page=$1
if ! command -v man >/dev/null 2>&1; then
  echo "man is not installed: skipped"
  exit 77
fi
warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null) || {
  printf '%s\n' "man failed on $page" "$warnings"
  exit 1
}
if [ -n "$warnings" ]; then
  printf '%s\n' "$warnings"
  exit 1
fi
# In ASCII every character is one byte and one column.
wide=$(MANWIDTH=80 man -E ascii -l "$page" 2>/dev/null | awk 'length > 80')
if [ -n "$wide" ]; then
  printf '%s\n' "lines over 80 columns in $page:" "$wide"
  exit 1
fi
