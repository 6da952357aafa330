#!/usr/bin/env bash
# Runs a command (the test suite) with HOME, XDG_RUNTIME_DIR and TMPDIR
# pointing at fresh empty folders, and fails when anything is left in them:
# every test that can reach ALSA or a sound server must use its own HOME
# (the test main gives each test program one), never the home of whoever
# runs the tests, and every test removes what it made in the temporary
# directory. A temporary directory of the run's own tells this run's
# leftovers from those of anything else running on the machine.
# Usage: scripts/untouched-home.sh COMMAND [ARGUMENT...]
set -uo pipefail
sentinel="$(mktemp -d "${TMPDIR:-/tmp}/vorna-sentinel-home-XXXXXX")"
mkdir -m 700 "$sentinel/home" "$sentinel/runtime" "$sentinel/tmp"
HOME="$sentinel/home" XDG_RUNTIME_DIR="$sentinel/runtime" TMPDIR="$sentinel/tmp" "$@"
status=$?
landed="$(cd "$sentinel" && find home runtime -mindepth 1 | sort)"
left="$(cd "$sentinel" && find tmp -mindepth 1 -maxdepth 2 | sort)"
rm -rf "$sentinel"
failed=false
if [ -n "$landed" ]; then
  echo "untouched-home.sh: the tests wrote into HOME or XDG_RUNTIME_DIR:" >&2
  sed 's/^/  /' <<<"$landed" >&2
  failed=true
fi
if [ -n "$left" ]; then
  echo "untouched-home.sh: the tests left these in the temporary directory (TMPDIR):" >&2
  sed 's/^/  /' <<<"$left" >&2
  failed=true
fi
$failed && exit 1
echo "untouched-home.sh: nothing was written into HOME or XDG_RUNTIME_DIR, nothing left in TMPDIR"
exit $status
