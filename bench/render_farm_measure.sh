#!/usr/bin/env bash
# The render farm's figures, as a Markdown table: what one frame costs and
# what reaching a late beat costs before the first one (a render of beats
# REACH to REACH+1 at 1920x1080, 60 fps), then one range rendered straight
# and by tools/render_farm.sh in 1, 2 and 4 chunks on as many local job
# slots, every velmora at LP_NUM_THREADS=1 so that a slot stands for a
# machine. Each farm result is checked frame for frame (framemd5) against
# the straight one. Not run in CI: minutes to an hour.
#   bench/render_farm_measure.sh [BUILD] [FROM TO] [WxH] [FPS] [REACH]
#   (defaults: build 0 8 640x360 60 300)
set -euo pipefail
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
from=${2:-0}
to=${3:-8}
size=${4:-640x360}
fps=${5:-60}
reach=${6:-300}
scratch=$(mktemp -d /tmp/velmora_render_farm_measure.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy VELMORA=$build/velmora
load() { cut -d' ' -f1-3 /proc/loadavg; }
seconds() { local start=$1; awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }'; }
hashes() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $6 }'; }

echo "load average at the start: $(load)"
"$build/velmora" --render "$scratch/reach.mkv" --resolution 1920x1080 --fps 60 --from "$reach" \
  --to "$(awk -v b="$reach" 'BEGIN { print b + 1 }')" > "$scratch/reach.log" 2>&1
reached=$(tr '\r' '\n' < "$scratch/reach.log" | sed -n 's/.*reached beat \([0-9.]*\) (frame \([0-9]*\)) without drawing in \([0-9.]*\) s.*/\3 s (\2 frames, beat \1)/p')
wrote=$(sed -n 's/.*wrote \([0-9]*\) frames .* in \([0-9.]*\) s.*/\1 \2/p' "$scratch/reach.log")
read -r frames frame_seconds <<< "$wrote"

echo
echo "| what | wall time |"
echo "|---|---|"
echo "| one 1920x1080 frame at beat $reach (mean of $frames, LP_NUM_THREADS unset) | $(awk -v s="$frame_seconds" -v n="$frames" 'BEGIN { printf "%.3f s", s / n }') |"
echo "| reaching beat $reach before the first frame at 1920x1080, 60 fps | $reached |"

export LP_NUM_THREADS=1
start=$(date +%s.%N)
"$build/velmora" --render "$scratch/straight.mkv" --resolution "$size" --fps "$fps" --from "$from" --to "$to" \
  --lossless > "$scratch/straight.log" 2>&1
echo "| beats $from to $to at $size, $fps fps: straight render | $(seconds "$start") s |"
hashes "$scratch/straight.mkv" > "$scratch/straight.md5"
for slots in 1 2 4; do
  start=$(date +%s.%N)
  bash tools/render_farm.sh "$scratch/farm$slots.mkv" --resolution "$size" --fps "$fps" --from "$from" --to "$to" \
    --lossless --chunks "$slots" --jobs "$slots" > "$scratch/farm$slots.log" 2>&1
  took=$(seconds "$start")
  same=identical
  hashes "$scratch/farm$slots.mkv" | cmp -s - "$scratch/straight.md5" || same="DIFFERENT frames"
  echo "| the same in $slots chunks on $slots job slots | $took s ($same) |"
done
echo
echo "load average at the end: $(load); $(nproc) cores"
