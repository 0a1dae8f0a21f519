#!/usr/bin/env bash
# velmora_layer on a 128x128 green disk, transparent around it: each refusal
# is one line and writes nothing; then, with the real program paused at beat
# 0 at 160x90 under its own Xvfb, the disk shows in the window within 5 s
# of the tool's run, without a restart, and a render of beats 0 to 1 shows it.
#   layer_tool_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
# shellcheck source=support/x_session.sh
. "$source/tests/support/x_session.sh" layer_tool_test

# The source tree's assets; what the tool writes to is our own.
mkdir -p "$scratch/assets/gfx/uusi"
for entry in "$source"/assets/gfx/* "$source/assets/track.mp3"; do
  ln -s "$entry" "$scratch/assets/${entry#"$source/assets/"}"
done
cp -r "$source/assets/shaders" "$source/assets/direction" "$scratch/assets/"
printf 'start 0\n' > "$scratch/assets/sections"
cd "$scratch"
cp assets/direction original
disk=assets/gfx/uusi/pallo.png
ffmpeg -v error -f lavfi -i color=c=black:s=128x128,format=rgba \
  -vf "geq=r=0:g=200:b=0:a='if(lte(hypot(X-63.5\,Y-63.5)\,56)\,255\,0)'" -frames:v 1 "$disk"

# Each refusal: exit 1, its one line, nothing written.
refused() {  # expected-line-part, then the tool's arguments
  local expected=$1 status=0
  shift
  "$build/velmora_layer" "$@" > out.txt 2> err.txt || status=$?
  [ "$status" -eq 1 ] || fail "velmora_layer $* exited $status"
  [ "$(wc -l < err.txt)" -eq 1 ] && grep -qF "$expected" err.txt && grep -qF "; nothing was written." err.txt ||
    fail "velmora_layer $* said '$(cat err.txt)', not '$expected'"
  cmp -s original assets/direction || fail "velmora_layer $* changed the direction file"
  [ -z "$(ls assets/gfx/uusi | grep -v '\.png$')" ] && [ ! -e assets/shaders/pallo.glsl ] ||
    fail "velmora_layer $* left files: $(ls assets/gfx/uusi assets/shaders | grep pallo)"
}
echo "not a picture" > assets/gfx/uusi/broken.png
refused "cannot read the picture 'assets/gfx/uusi/broken.png'" assets/gfx/uusi/broken.png pallo
refused "the name 'kori' is in use by entry 11" "$disk" kori
mkdir assets/direction.new
refused "cannot write '$scratch/assets/direction.new'" "$disk"
rmdir assets/direction.new

start_display 640x480x24
"$build/velmora" --resolution 160x90 --windowed > run.log 2>&1 &
demo=$!
pids+=("$demo")
for _ in $(seq 1200); do grep -q "^music: \|Song succesfully" run.log && break; sleep 0.1; done
window=$(xdotool search --sync --onlyvisible --pid "$demo" | head -1)
xdotool key --window "$window" space
sleep 0.5
xdotool key --window "$window" Home
sleep 1
# Pixels of the window that are plainly green.
green() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  ffmpeg -v error -y -f x11grab -video_size 160x90 -i "$DISPLAY+$X,$Y" -frames:v 1 -pix_fmt rgb24 -f rawvideo shot.rgb
  od -An -v -tu1 -w3 shot.rgb | awk '$2 > $1 + 80 && $2 > $3 + 80 { n++ } END { print n + 0 }'
}
[ "$(green)" -lt 20 ] || fail "the paused picture is green before the tool ran"

"$build/velmora_layer" "$disk" > out.txt 2> err.txt || fail "velmora_layer: $(cat err.txt)"
grep -q "^velmora_layer: 'pallo' is entry 22 of " out.txt || fail "it said '$(cat out.txt)'"
added=$(date +%s%N)
shown=0
while [ $(( ($(date +%s%N) - added) / 1000000 )) -lt 5000 ]; do
  shown=$(green)
  [ "$shown" -ge 300 ] && break
  sleep 0.2
done
[ "$shown" -ge 300 ] || fail "$shown green pixels 5 s after the tool ran, not the disk"
after_ms=$(( ($(date +%s%N) - added) / 1000000 ))
grep -q "ORVANE: layer 'pallo' (entry 22) is built." run.log || fail "the demo did not say it built the layer"
! grep -E "ERROR|WARNING" run.log || fail "the demo logged the problems above"
# What the tool wrote: a mesh over the disk (its corners stay bare), in few triangles.
triangles=$(sed -n "$(( $(sed -n 2p assets/gfx/uusi/pallo.luu) + 3 ))p" assets/gfx/uusi/pallo.luu)
[ "$triangles" -ge 100 ] && [ "$triangles" -le 300 ] || fail "$triangles triangles"
! grep -qE '^(0|1)\.000000 (0|1)\.000000 ' assets/gfx/uusi/pallo.luu || fail "the mesh covers a bare corner"
[ "$(diff original assets/direction | grep -c '^[<>]')" -eq 9 ] || fail "the direction file changed beyond its count and entry"
kill "$demo"; wait "$demo" 2> /dev/null || true

SDL_VIDEODRIVER=offscreen "$build/velmora" --render disk.mp4 --resolution 160x90 --from 0 --to 1 > render.log 2>&1 ||
  { cat render.log; fail "the render failed"; }
ffmpeg -v error -i disk.mp4 -vf select='eq(n\,20)' -frames:v 1 -pix_fmt rgb24 -f rawvideo frame.rgb
rendered=$(od -An -v -tu1 -w3 frame.rgb | awk '$2 > $1 + 80 && $2 > $3 + 80 { n++ } END { print n + 0 }')
[ "$rendered" -ge 300 ] || fail "$rendered green pixels in the render's frame 20"
echo "layer tool test passed: $shown green pixels shown within $after_ms ms, $rendered rendered, $triangles triangles"
