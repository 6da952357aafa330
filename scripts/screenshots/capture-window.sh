#!/usr/bin/env bash
# Photographs the xterm this runs under: capture-window.sh NAME writes
# $SHOTS_DIR/NAME.png from the window $WINDOWID (set by xterm) on $DISPLAY.
# The picture is stripped of its time stamps and reduced to a small palette
# so that the same screen gives the same, small file on every run.
set -euo pipefail
name=${1:?usage: capture-window.sh NAME}
: "${WINDOWID:?not running under xterm}" "${SHOTS_DIR:?}"
xwd -silent -id "$WINDOWID" |
  convert xwd:- -strip +dither -colors "${SHOTS_COLOURS:-256}" \
    -define png:exclude-chunks=date,time png8:"$SHOTS_DIR/$name.png.part"
mv "$SHOTS_DIR/$name.png.part" "$SHOTS_DIR/$name.png"
