#!/usr/bin/env bash
# Makes, with Linux's own tools, the files the Windows music tests read:
# MP3s of a quiet tone with one full-scale click at exactly 1 s (lame), and
# ffmpeg's gapless decoding of assets/track.mp3 as raw 16-bit samples.
#   music_files.sh FOLDER SOURCE_ROOT
set -euo pipefail
folder=$1
root=$2
mkdir -p "$folder"
cd "$folder"
click() {  # rate channels lame-options name
  ffmpeg -v error -y -f lavfi \
    -i "aevalsrc='0.0458*sin(2*PI*330*t)+0.79*eq(n,$1)':s=$1:d=2.5:c=$([ "$2" = 1 ] && echo mono || echo stereo)" \
    -c:a pcm_s16le "$4.wav"
  lame --quiet $3 "$4.wav" "$4.mp3"
}
click 44100 2 "-V 2" click_vbr
click 22050 1 "-b 64" click_mono
ffmpeg -v error -y -c:a mp3 -i "$root/assets/track.mp3" -f s16le track.raw
