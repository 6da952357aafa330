#!/usr/bin/env bash
# Lays out every C++ source of the project by .clang-format.
# Usage: format.sh          rewrites the files that differ
#        format.sh --check  lists them and fails instead
# The layout is that of clang-format 14 (Debian 12's); other versions place
# a few constructs differently, so the check insists on 14.
set -euo pipefail
cd "$(dirname "$0")/.."

tool=$(command -v clang-format-14 || command -v clang-format || true)
if [ -z "$tool" ]; then
  echo "format.sh: clang-format is not installed (Debian package clang-format-14)" >&2
  exit 2
fi
check=false
[ "${1:-}" = --check ] && check=true
if $check && ! "$tool" --version | grep -q 'version 14\.'; then
  echo "format.sh: the check needs clang-format 14, found: $("$tool" --version)" >&2
  exit 2
fi

mapfile -t sources < <(git ls-files '*.cpp' '*.h')
if ! $check; then
  "$tool" -i "${sources[@]}"
  exit 0
fi
differ=()
for f in "${sources[@]}"; do
  "$tool" "$f" | cmp -s - "$f" || differ+=("$f")
done
if [ ${#differ[@]} -gt 0 ]; then
  printf 'format.sh: not laid out by .clang-format (run scripts/format.sh):\n' >&2
  printf '  %s\n' "${differ[@]}" >&2
  exit 1
fi
