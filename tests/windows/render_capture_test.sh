#!/usr/bin/env bash
# velmora.exe --render under Wine into a real encoder: encoder_relay.exe,
# placed as ffmpeg\ffmpeg.exe beside the working directory, hands the frame
# pipe and the sound pipe on to the Linux ffmpeg; ffprobe reads the MP4.
#   render_capture_test.sh SESSION_DIR VELMORA_EXE RELAY_EXE WORK_DIR
set -uo pipefail
session=$1
exe=$2
relay=$3
work=$4
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "FAIL: $*"
  exit 1
}

rm -rf "$work"
mkdir -p "$work/ffmpeg"
cp "$relay" "$work/ffmpeg/ffmpeg.exe"
cd "$work" || fail "no folder $work"
timeout 120 bash "$here/../wine/run.sh" "$session" "$exe" --render out.mp4 --resolution 96x54 --from 0 --to 2 \
  >render.log 2>&1
status=$?
grep -E '^render: wrote|capture' render.log
[ "$status" -eq 0 ] || fail "exit code $status; the encoder's log: $(tail -n 5 out.mp4.log 2>/dev/null)"
wrote=$(sed -n 's/^render: wrote \([0-9]*\) frames.*/\1/p' render.log)
[ -n "$wrote" ] || fail "no 'render: wrote' line"
streams=$(ffprobe -v error -count_frames -show_entries stream=codec_type,width,height,r_frame_rate,nb_read_frames \
  -of compact=nokey=0 out.mp4)
echo "$streams"
grep -q "codec_type=video|width=96|height=54|r_frame_rate=60/1|nb_read_frames=$wrote\$" <<<"$streams" ||
  fail "no 96x54 60 fps video of $wrote frames"
grep -q "codec_type=audio" <<<"$streams" || fail "no audio stream"
echo "PASS: $wrote frames and the sound in out.mp4"
