#!/bin/bash
# A contact sheet of a rendered demo: one frame a quarter beat after every
# sixteenth beat (20 frames), 4 by 5 tiles of 320x180, each labelled.
#   tools/contact_sheet.sh demo.mp4 sheet.png
set -euo pipefail
if [ $# -ne 2 ]; then
    echo "usage: $0 VIDEO SHEET.png" >&2
    exit 2
fi
video=$1
sheet=$2
frames=$(mktemp -d)
trap 'rm -rf "$frames"' EXIT
for k in $(seq 0 19); do
    beat=$((k * 16))
    seconds=$(awk -v b="$beat" 'BEGIN { printf "%.4f", (b + 0.25) * 60 / 97 }')
    ffmpeg -v error -ss "$seconds" -i "$video" -frames:v 1 \
        -vf "scale=320:180,drawtext=text='beat $beat':x=6:y=4:fontsize=16:fontcolor=white:box=1:boxcolor=black@0.4" \
        -y "$frames/f$(printf %03d "$beat").png"
done
ffmpeg -v error -pattern_type glob -i "$frames/f*.png" -vf "tile=4x5:padding=4:color=black" -frames:v 1 -y "$sheet"
