#!/usr/bin/env bash
# velmora.exe --render under Wine into a real encoder: encoder_relay.exe,
# placed as ffmpeg\ffmpeg.exe beside the working directory, hands the frame
# pipe and the sound pipe on to the Linux ffmpeg; ffprobe reads the MP4.
#   render_capture_test.sh SESSION_DIR VELMORA_EXE RELAY_EXE WORK_DIR [unicode]
# unicode: a short tiny render into a folder whose name the ANSI code page
# cannot spell, passed on the command line.
set -uo pipefail
session=$1
exe=$2
relay=$3
work=$4
mode=${5:-plain}
here=$(cd "$(dirname "$0")" && pwd)

fail() {
  echo "FAIL: $*"
  exit 1
}

rm -rf "$work"
mkdir -p "$work/ffmpeg"
cp "$relay" "$work/ffmpeg/ffmpeg.exe"
cd "$work" || fail "no folder $work"
out=out.mp4 size=(96 54) fps=60 range=(--from 0 --to 2)
if [ "$mode" = unicode ]; then
  export LC_ALL=C.UTF-8  # Wine reads the arguments' bytes as UTF-8
  mkdir -p "Jürgen Öberg 動画"
  out="Jürgen Öberg 動画/demo.mp4" size=(64 36) fps=10 range=(--from 60 --to 61)
fi
timeout 120 bash "$here/../wine/run.sh" "$session" "$exe" --render "$out" --resolution "${size[0]}x${size[1]}" \
  --fps "$fps" "${range[@]}" >render.log 2>&1
status=$?
grep -E '^render: wrote|capture' render.log
[ "$status" -eq 0 ] || fail "exit code $status: $(tail -n 3 render.log); the encoder's log: $(tail -n 5 "$out.log" 2>/dev/null)"
wrote=$(sed -n 's/^render: wrote \([0-9]*\) frames.*/\1/p' render.log)
[ -n "$wrote" ] || fail "no 'render: wrote' line"
streams=$(ffprobe -v error -count_frames -show_entries stream=codec_type,width,height,r_frame_rate,nb_read_frames \
  -of compact=nokey=0 "$out")
echo "$streams"
grep -q "codec_type=video|width=${size[0]}|height=${size[1]}|r_frame_rate=$fps/1|nb_read_frames=$wrote\$" <<<"$streams" ||
  fail "no ${size[0]}x${size[1]} $fps fps video of $wrote frames"
grep -q "codec_type=audio" <<<"$streams" || fail "no audio stream"
echo "PASS: $wrote frames and the sound in $out"
