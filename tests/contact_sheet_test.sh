#!/usr/bin/env bash
# tools/contact_sheet.sh on a render of eight beats from beat 60: tiles
# labelled from beat 60 on across the whole video, only as many as it has
# frames for, and a failure, not a black tile, where ffmpeg gives no frame.
#   contact_sheet_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d /tmp/velmora_contact_sheet_test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
sheet_script=$source/tools/contact_sheet.sh

# 20 frames at 4 fps: beats 60 to 68.1.
"$build/velmora" --render "$scratch/part.mp4" --resolution 64x36 --fps 4 --from 60 --to 68 \
  > "$scratch/render.log" 2>&1 || { cat "$scratch/render.log"; fail "the render failed"; }

bash "$sheet_script" --from 60 "$scratch/part.mp4" "$scratch/sheet.png" > "$scratch/labels" ||
  fail "contact_sheet.sh failed"
printf 'beat %s\n' 60 60.5 61 61.5 62 62.5 63 63.5 64 64.5 65 65.5 66 66.5 67 67.5 > "$scratch/expected"
diff "$scratch/expected" "$scratch/labels" || fail "the tiles are not labelled with the video's beats"
size=$(ffprobe -v error -show_entries stream=width,height -of csv=p=0 "$scratch/sheet.png")
[ "$size" = "1292,732" ] || fail "the sheet is $size, not four rows of four tiles"

# An ffmpeg that gives no frame for the third tile.
mkdir "$scratch/bin"
cat > "$scratch/bin/ffmpeg" <<SHIM
#!/bin/bash
calls=\$(cat "$scratch/calls" 2>/dev/null || echo 0)
echo \$((calls + 1)) > "$scratch/calls"
[ "\$calls" -ne 2 ] || exit 0
exec $(command -v ffmpeg) "\$@"
SHIM
chmod +x "$scratch/bin/ffmpeg"
status=0
PATH=$scratch/bin:$PATH bash "$sheet_script" --from 60 "$scratch/part.mp4" "$scratch/gap.png" \
  > /dev/null 2> "$scratch/gap.log" || status=$?
[ "$status" -ne 0 ] || fail "a missing frame did not fail the sheet"
grep -q "no frame at beat 61 " "$scratch/gap.log" || { cat "$scratch/gap.log"; fail "the failure does not name the beat"; }
echo "contact sheet test passed"
