#!/usr/bin/env bash
# Takes the README's pictures of Vorna in a real xterm under a virtual X
# display: docs/images/opening.png (the banner and the first prompt),
# question.png (a verdict and the tally line) and results.png (the results
# table, the overall line and the grade).
#
# Usage: scripts/screenshots.sh [OUTPUT_DIR]   (default docs/images)
# Environment: BUILD (default build), the build directory whose vorna is
#              photographed; it is built first when out of date.
#
# The clock is fixed with faketime, so the quiz asks the same notes on every
# run and scripts/screenshots/tour.py can answer them; it types the keys and
# calls scripts/screenshots/capture-window.sh at each moment. Missing Debian
# packages are installed (with sudo when not root). The X server and the
# xterm are ended however the script ends; the pictures are replaced only
# when all three were taken.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
here="$root/scripts/screenshots"
build=${BUILD:-build}
case "$build" in /*) ;; *) build="$root/$build" ;; esac
out=${1:-"$root/docs/images"}

packages=(xvfb xterm x11-apps imagemagick fonts-dejavu-core fonts-noto-cjk python3 python3-pyte faketime)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo)
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -q
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

"$root/scripts/install-deps.sh" run
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$build" -DVORNA_TESTS=OFF -DVORNA_BENCH=OFF >/dev/null
fi
cmake --build "$build" -j "$(nproc)" --target vorna

work=$(mktemp -d "${TMPDIR:-/tmp}/vorna-shots.XXXXXX")
xvfb_pid=
xterm_pid=
cleanup() {
  local status=$?
  set +e
  trap - EXIT INT TERM HUP
  if [ -n "$xterm_pid" ]; then kill "$xterm_pid" 2>/dev/null; wait "$xterm_pid" 2>/dev/null; fi
  if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null; wait "$xvfb_pid" 2>/dev/null; fi
  rm -rf "$work"
  exit "$status"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM HUP

# Xvfb picks a free display itself and writes its number to fd 3.
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
  grep -q '^[0-9]' "$work/display" 2>/dev/null && break
  kill -0 "$xvfb_pid" 2>/dev/null || { cat "$work/xvfb.log" >&2; echo "Xvfb did not start" >&2; exit 1; }
  sleep 0.1
done
grep -q '^[0-9]' "$work/display" || { echo "Xvfb named no display" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$work/display")"

mkdir -p "$work/shots"
export SHOTS_DIR="$work/shots"
export LANG=C.UTF-8 LC_ALL=C.UTF-8 TZ=UTC
# The xterm's status is its own, not the driver's: the driver's goes to a file.
timeout 300 xterm -geometry 80x25+0+0 -fa 'DejaVu Sans Mono' -fd 'Noto Sans Mono CJK JP' -fs 14 -u8 \
  -b 0 -bg black -fg white +sb -title Vorna -xrm 'XTerm*cursorBlink: false' \
  -e bash -c '"$@"; echo $? >"$0"' "$work/status" \
  /usr/bin/python3 -B "$here/tour.py" --capture "$here/capture-window.sh" --log "$work/tour.log" -- \
  env VORNA_AUDIO=null VORNA_UNIT_US=20 COLORTERM=truecolor \
  faketime -f '@2026-01-01 12:00:30' "$build/vorna" &
xterm_pid=$!
wait "$xterm_pid" || true
xterm_pid=

if [ "$(cat "$work/status" 2>/dev/null)" != 0 ]; then
  echo "The quiz could not be photographed; the driver's log:" >&2
  cat "$work/tour.log" >&2 2>/dev/null || true
  exit 1
fi
for name in opening question results; do
  [ -s "$work/shots/$name.png" ] || { echo "missing picture: $name.png" >&2; exit 1; }
done
mkdir -p "$out"
for name in opening question results; do
  mv "$work/shots/$name.png" "$out/$name.png"
  echo "$out/$name.png ($(stat -c %s "$out/$name.png") bytes)"
done
