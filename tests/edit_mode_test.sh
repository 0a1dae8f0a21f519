#!/usr/bin/env bash
# Edit mode in the real program under its own Xvfb, with pointer and keys
# injected by xdotool, paused at a beat: a click selects the caretaker, a
# drag of 40 pixels writes a key that moves him 40 pixels in the picture,
# Ctrl+Z gives the direction file back byte for byte; Ctrl+drag moves the
# camera; five quick wheel notches stack and five Ctrl+Z undo them one by
# one. Without --edit the same clicks and drags change nothing.
#   edit_mode_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
# shellcheck source=support/x_session.sh
. "$source/tests/support/x_session.sh" edit_mode_test

# The assets of the source tree, with a direction file of our own.
assets_to_edit

start_display 800x600x24
cd "$scratch"

# Starts the demo at beat 100, waits for its first frames, pauses it and
# goes to beat 102, where the caretaker stands under the click.
start() {
  "$build/velmora" --resolution 320x180 --windowed --from 100 "$@" > run.log 2>&1 &
  demo=$!
  pids+=("$demo")
  for _ in $(seq 1200); do grep -q "^music: \|Song succesfully" run.log && break; sleep 0.1; done
  window=$(xdotool search --sync --onlyvisible --pid "$demo" | head -1)
  sleep 1
  xdotool key --window "$window" space
  sleep 0.5
  xdotool key --window "$window" 2
  sleep 1
}
# Waits until run.log holds the text (at least $2 times).
said() {
  for _ in $(seq 100); do [ "$(grep -cF "$1" run.log)" -ge "${2:-1}" ] && return 0; sleep 0.1; done
  return 1
}
drag() {  # x y dx [modifier]
  [ -z "${4:-}" ] || xdotool keydown "$4"
  xdotool mousemove --window "$window" "$1" "$2" mousedown 1 sleep 0.2 \
    mousemove --window "$window" $(($1 + $3 / 2)) "$2" sleep 0.2 \
    mousemove --window "$window" $(($1 + $3)) "$2" sleep 0.2 mouseup 1
  [ -z "${4:-}" ] || xdotool keyup "$4"
}
# The caretaker's (entry 14) last scale key up to beat 102 in a direction
# file: his scale there, as it holds still from beat 44 to 176.
scale_at_102() {
  tr -s ' \t\r\n' '\n' < "$1" | awk '
    NF { token[n++] = $1 }
    END {
      at = 1
      for (entry = 0; entry <= 14; ++entry) {
        at += 2
        for (list = 0; list < 3; ++list) at += 1 + token[at] * (list < 2 ? 4 : 2)
        if (entry < 14) at += 1 + 2 * token[at]
      }
      for (k = 0; k < token[at] && token[at + 2 + 2 * k] <= 102; ++k) value = token[at + 1 + 2 * k]
      print value
    }'
}
# The window's picture as one gray byte a pixel.
grab() {
  eval "$(xdotool getwindowgeometry --shell "$window")"
  ffmpeg -v error -y -f x11grab -video_size 320x180 -i "$DISPLAY+$X,$Y" -frames:v 1 -pix_fmt gray -f rawvideo "$1"
}
# The shift (30 to 50 pixels) that best lays the caretaker's band of the
# first picture over the second.
shift_between() {
  paste <(od -An -v -tu1 -w1 "$1") <(od -An -v -tu1 -w1 "$2") | awk '
    { a[NR - 1] = $1; b[NR - 1] = $2 }
    END {
      best = -1
      for (s = 30; s <= 50; ++s) {
        cost = 0
        for (y = 40; y < 110; ++y) for (x = 220; x < 265; ++x) {
          d = a[y * 320 + x] - b[y * 320 + x + s]; cost += d < 0 ? -d : d
        }
        if (best < 0 || cost < best) { best = cost; shift = s }
      }
      print shift
    }'
}

start --edit
xdotool mousemove --window "$window" 250 75 click 1
said "ORVANE: selected 'vahtimestari' (entry 14)" || fail "the click did not select the caretaker"
grab before.gray
drag 250 75 40
said "of 'vahtimestari' position (" || fail "the drag wrote no position key"
said "Reloading 'assets/direction'" || fail "the written file was not read back"
# The paused picture is drawn anew after the read-back; on a loaded machine
# that frame may take a while.
for _ in $(seq 40); do
  grab after.gray
  moved=$(shift_between before.gray after.gray)
  [ "$moved" -ge 39 ] && [ "$moved" -le 41 ] && break
  sleep 0.25
done
[ "$moved" -ge 39 ] && [ "$moved" -le 41 ] || fail "the caretaker moved $moved pixels, not 40"
cmp -s original assets/direction && fail "the drag left the direction file as it was"
xdotool key --window "$window" ctrl+z
said "ORVANE: undid an edit" || fail "Ctrl+Z undid nothing"
cmp -s original assets/direction || fail "Ctrl+Z did not give the file back byte for byte"

drag 100 100 -30 ctrl
said "ORVANE: selected camera 0 (entry 0)" || fail "Ctrl+click did not select the camera"
said "of camera 0 position (" || fail "the camera drag wrote no key"
xdotool key --window "$window" ctrl+z
said "ORVANE: undid an edit of 'assets/direction' (0 to undo, 1 to redo)." 2 || fail "the camera's key was not undone"
cmp -s original assets/direction || fail "undoing the camera's key did not give the file back"

# Five wheel notches within 0.2 s scale the caretaker by 1.1 five times, each
# notch a step of undo; five Ctrl+Z each change the file and give it back.
selected=$(grep -c "ORVANE: selected 'vahtimestari'" run.log)
xdotool mousemove --window "$window" 250 75 click 1
said "ORVANE: selected 'vahtimestari'" $((selected + 1)) || fail "the click did not select the caretaker again"
xdotool click --repeat 5 --delay 40 4
said "of 'vahtimestari' scale" 5 || fail "five notches did not write five scale keys"
awk -v before="$(scale_at_102 original)" -v after="$(scale_at_102 assets/direction)" \
  'BEGIN { exit !(after / before > 1.1 ^ 5 - 0.001 && after / before < 1.1 ^ 5 + 0.001) }' ||
  fail "five notches scaled $(scale_at_102 original) to $(scale_at_102 assets/direction), not by 1.1^5"
for step in 1 2 3 4 5; do
  cp assets/direction previous
  xdotool key --window "$window" ctrl+z
  said "ORVANE: undid an edit" $((step + 2)) || fail "Ctrl+Z number $step undid nothing"
  cmp -s previous assets/direction && fail "Ctrl+Z number $step left the file as it was"
done
cmp -s original assets/direction || fail "five Ctrl+Z did not give the file back byte for byte"
kill "$demo"; wait "$demo" 2> /dev/null || true

start
xdotool mousemove --window "$window" 250 75 click 1
drag 250 75 40
drag 100 100 -30 ctrl
sleep 1
grep -q "selected\|key at beat" run.log && fail "clicks without edit mode selected or wrote something"
cmp -s original assets/direction || fail "drags without edit mode changed the file"
echo "edit mode test passed"
