#!/bin/bash
# A contact sheet of a rendered demo, or of a part of it: one 320x180 tile
# a little after every sixteenth beat the video holds (every eighth, fourth
# ... down to every quarter beat for a short part, as finely as 20 tiles
# still cover the whole video), four tiles a row, each labelled with its
# beat. The video is a render from beat FROM (the --from it was rendered
# with, default 0); its frame rate and length are read from the video.
#   tools/contact_sheet.sh [--from BEAT] VIDEO SHEET.png
set -euo pipefail
usage() { echo "usage: $0 [--from BEAT] VIDEO SHEET.png" >&2; exit 2; }
from=0
if [ "${1:-}" = --from ]; then
    [ $# -ge 2 ] || usage
    from=$2
    shift 2
fi
[ $# -eq 2 ] || usage
awk -v b="$from" 'BEGIN { exit !(b ~ /^[0-9]+(\.[0-9]+)?$/) }' || usage
video=$1
sheet=$2
fail() { echo "$0: $*" >&2; exit 1; }

# The frame rate and the frames there are (packets counted, nothing decoded).
probe=$(ffprobe -v error -select_streams v:0 -count_packets \
    -show_entries stream=r_frame_rate,nb_read_packets -of default=noprint_wrappers=1 "$video") ||
    fail "cannot read '$video'"
rate=$(sed -n 's/^r_frame_rate=//p' <<< "$probe")
frames=$(sed -n 's/^nb_read_packets=//p' <<< "$probe")
[[ "$rate" =~ ^[1-9][0-9]*/[1-9][0-9]*$ && "$frames" =~ ^[1-9][0-9]*$ ]] ||
    fail "no video frames in '$video'"

# "BEAT SECONDS" per tile: the beat, and the time in the video of the frame
# shown a quarter of a step (at most a quarter beat) after it. A render
# draws frame i of its clock at beat i / fps x 97/60 from beat 0, so the
# video starts with the first frame at or after FROM, up to a frame later.
# Only beats whose frame the video holds.
tiles=$(awk -v from="$from" -v rate="$rate" -v frames="$frames" 'BEGIN {
    split(rate, r, "/"); fps = r[1] / r[2]
    beats = frames / fps * 97 / 60
    # Halved while the finer step still spans the whole video in 20 tiles.
    for (step = 16; step > 0.25 && int((beats - 1e-9) / (step / 2)) + 1 <= 20; step /= 2) {}
    offset = step / 4 < 0.25 ? step / 4 : 0.25
    first = from / (97 / 60) * fps - 1e-9
    first = first > int(first) ? int(first) + 1 : int(first)
    late = first / fps - from * 60 / 97
    for (k = 0; k < 20; ++k) {
        seconds = (k * step + offset) * 60 / 97 - late
        seconds = sprintf("%.4f", seconds > 0 ? seconds : 0) + 0
        frame = seconds * fps
        if (frame != int(frame)) frame = int(frame) + 1
        if (frame >= frames) break
        printf "%g %.4f\n", from + k * step, seconds
    }
}')
[ -n "$tiles" ] || fail "'$video' is too short for a tile"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
count=0
while read -r beat seconds; do
    tile=$scratch/f$(printf %03d "$count").png
    ffmpeg -nostdin -v error -ss "$seconds" -i "$video" -frames:v 1 \
        -vf "scale=320:180,drawtext=text='beat $beat':x=6:y=4:fontsize=16:fontcolor=white:box=1:boxcolor=black@0.4" \
        -y "$tile"
    [ -s "$tile" ] || fail "no frame at beat $beat ($seconds s) in '$video'"
    echo "beat $beat"
    count=$((count + 1))
done <<< "$tiles"
columns=$((count < 4 ? count : 4))
rows=$(((count + 3) / 4))
ffmpeg -v error -pattern_type glob -i "$scratch/f*.png" \
    -vf "tile=${columns}x${rows}:padding=4:color=black" -frames:v 1 -y "$sheet"
