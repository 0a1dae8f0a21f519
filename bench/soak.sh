#!/usr/bin/env bash
# Soak: the real demo under its own Xvfb, first PRESSES presses of F5 (each
# rebuilds every shader), then PASSES passes of --loop 0:308, with the
# resident memory read from /proc after every 100 presses and every pass.
# It fails when memory grows by more than LIMIT_MB after the first 100
# presses, or after the first pass. Long: about 190 s a pass; not run in CI.
#   bench/soak.sh [BUILD_DIR] [PRESSES=1000] [PASSES=3] [LIMIT_MB=8] [WxH=320x180]
set -euo pipefail
build=${1:-build}
presses=${2:-1000}
passes=${3:-3}
limit_mb=${4:-8}
size=${5:-320x180}
program=$(realpath "$build/velmora")
cd "$(dirname "$0")/.."  # the assets of this checkout
for tool in Xvfb xdotool; do command -v "$tool" > /dev/null || { echo "soak: needs $tool" >&2; exit 2; }; done

scratch=$(mktemp -d /tmp/velmora_soak.XXXXXX)
display=:$((90 + RANDOM % 100))
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
Xvfb "$display" -screen 0 1280x720x24 -nolisten tcp > /dev/null 2>&1 &
pids+=($!)
export DISPLAY=$display SDL_AUDIODRIVER=dummy
sleep 1

rss_kb() { awk '/^VmRSS/ { print $2 }' "/proc/$1/status"; }
mb() { awk -v kb="$1" 'BEGIN { printf "%.1f", kb / 1024 }'; }

# Starts the demo looping the whole track and waits for its window.
start_demo() {
  "$program" --resolution "$size" --windowed --loop 0:308 --no-watch > "$scratch/$1.log" 2>&1 &
  demo=$!
  pids+=("$demo")
  window=
  for _ in $(seq 600); do
    window=$(xdotool search --pid "$demo" 2> /dev/null | head -1 || true)
    [ -n "$window" ] && break
    kill -0 "$demo" 2> /dev/null || { cat "$scratch/$1.log"; echo "soak: the demo ended" >&2; exit 1; }
    sleep 0.1
  done
  [ -n "$window" ] || { echo "soak: no window after 60 s" >&2; exit 1; }
}

reloads() { grep -c "Reloading shaders" "$scratch/presses.log" || true; }

failed=0
if [ "$presses" -gt 0 ]; then
  start_demo presses
  sleep 5
  echo "presses  RSS MB"
  echo "0        $(mb "$(rss_kb "$demo")")"
  for ((press = 1; press <= presses; ++press)); do
    before=$(reloads)
    xdotool key --window "$window" F5
    # One reload per press: wait for this one's line before the next.
    for _ in $(seq 300); do [ "$(reloads)" -gt "$before" ] && break; sleep 0.05; done
    if ((press % 100 == 0)); then
      rss=$(rss_kb "$demo")
      echo "$press      $(mb "$rss")"
      ((press == 100)) && first=$rss
    fi
  done
  grown=$(( $(rss_kb "$demo") - ${first:-0} ))
  echo "after the first 100 presses: $(mb "$grown") MB"
  ((presses < 200 || grown <= limit_mb * 1024)) || failed=1
  kill "$demo"
  wait "$demo" 2> /dev/null || true
fi

if [ "$passes" -gt 0 ]; then
  start_demo passes
  pass_seconds=190.6  # 308 beats at 97 per minute
  echo "pass  RSS MB"
  for ((pass = 1; pass <= passes; ++pass)); do
    sleep "$pass_seconds"
    rss=$(rss_kb "$demo")
    echo "$pass     $(mb "$rss")"
    ((pass == 1)) && first_pass=$rss
  done
  grown=$((rss - first_pass))
  echo "after the first pass: $(mb "$grown") MB"
  ((passes < 2 || grown <= limit_mb * 1024)) || failed=1
fi
((failed == 0)) || { echo "soak: memory grew by more than $limit_mb MB" >&2; exit 1; }
echo "soak passed"
