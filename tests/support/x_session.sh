# Sourced by the tests that drive the real program under an Xvfb of their
# own: a scratch folder, the processes they start in pids (killed at exit,
# with the folder), fail() showing the run log's last ORVANE lines, and
# start_display.
#   . tests/support/x_session.sh TEST_NAME
scratch=$(mktemp -d "/tmp/velmora_$1.XXXXXX")
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2> /dev/null || true; done
  wait 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; [ -f "$scratch/run.log" ] && grep ORVANE "$scratch/run.log" | tail -20 >&2; exit 1; }

# An Xvfb with a screen of SIZE (WxHxDEPTH) that DISPLAY names; sound goes nowhere.
start_display() {
  Xvfb -displayfd 5 -screen 0 "$1" -nolisten tcp 5> "$scratch/display" 2> /dev/null &
  pids+=($!)
  for _ in $(seq 100); do [ -s "$scratch/display" ] && break; sleep 0.1; done
  export DISPLAY=:$(cat "$scratch/display") SDL_AUDIODRIVER=dummy
}

# The source tree's assets in the scratch folder, but a direction file of the
# test's own (also kept as "original") and sections where key 2 goes to beat 102.
assets_to_edit() {
  mkdir "$scratch/assets"
  for entry in "$source"/assets/*; do ln -s "$entry" "$scratch/assets/$(basename "$entry")"; done
  rm "$scratch/assets/direction" "$scratch/assets/sections"
  cp "$source/assets/direction" "$scratch/assets/direction"
  cp "$source/assets/direction" "$scratch/original"
  printf 'start 0\nedit 102\n' > "$scratch/assets/sections"
}
