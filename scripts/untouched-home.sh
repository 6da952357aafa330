#!/usr/bin/env bash
# Runs a command (the test suite) with HOME and XDG_RUNTIME_DIR pointing at
# fresh empty folders, and fails when anything lands in them: every test
# that can reach ALSA or a sound server must use its own (the test main
# gives each test program one), never the home of whoever runs the tests.
# Usage: scripts/untouched-home.sh COMMAND [ARGUMENT...]
set -uo pipefail
sentinel="$(mktemp -d /tmp/vorna-sentinel-home-XXXXXX)"
mkdir -m 700 "$sentinel/home" "$sentinel/runtime"
HOME="$sentinel/home" XDG_RUNTIME_DIR="$sentinel/runtime" "$@"
status=$?
landed="$(cd "$sentinel" && find home runtime -mindepth 1 | sort)"
rm -rf "$sentinel"
if [ -n "$landed" ]; then
  echo "untouched-home.sh: the tests wrote into HOME or XDG_RUNTIME_DIR:" >&2
  sed 's/^/  /' <<<"$landed" >&2
  exit 1
fi
echo "untouched-home.sh: nothing was written into HOME or XDG_RUNTIME_DIR"
exit $status
