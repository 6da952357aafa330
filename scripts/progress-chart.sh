#!/usr/bin/env bash
# Draws the README's chart picture, docs/images/progress_chart.png: the
# chart `vorna --progress --svg` writes for the fixture of fifteen weeks of
# training (tests/history/fixtures/fifteen_weeks.tsv, with response times
# and three tests) on 31 March 2026, as rsvg-convert renders it.
#
# Usage: scripts/progress-chart.sh [OUTPUT_PNG]   (default docs/images/progress_chart.png)
# Environment: BUILD (default build), the build directory whose vorna draws
#              it; it is built first when out of date.
#
# Needs faketime and rsvg-convert (librsvg2-bin), which
# scripts/install-deps.sh test installs.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
out=${1:-"$root/docs/images/progress_chart.png"}
fixture="$root/tests/history/fixtures/fifteen_weeks.tsv"

for program in faketime rsvg-convert; do
  command -v "$program" >/dev/null || { echo "$program is missing: scripts/install-deps.sh test installs it" >&2; exit 1; }
done
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DVORNA_TESTS=OFF -DVORNA_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vorna

work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-chart.XXXXXX")
trap 'rm -rf "$work"' EXIT
# The week boundaries are local days: the fixture's dates in UTC.
LANG=C.UTF-8 TZ=UTC VORNA_HISTORY="$fixture" faketime -f '@2026-03-31 12:00:00' \
  "$build/vorna" --progress --svg "$work/chart.svg"
rsvg-convert "$work/chart.svg" -o "$work/chart.png"
mv "$work/chart.png" "$out"
echo "wrote $out"
