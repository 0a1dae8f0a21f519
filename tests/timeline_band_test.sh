#!/usr/bin/env bash
# The timeline band in the real program under its own Xvfb, 640x360, paused
# at beat 102 with the caretaker selected: I over the position row adds a
# key there with the list's value, a drag of its mark retimes it, Delete
# removes it, ] steps the pose key, a click on the ruler moves the paused
# beat, and five Ctrl+Z give the direction file back byte for byte.
#   timeline_band_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
# shellcheck source=support/x_session.sh
. "$source/tests/support/x_session.sh" timeline_band_test

assets_to_edit

start_display 800x600x24
cd "$scratch"

"$build/velmora" --resolution 640x360 --windowed --from 100 --edit > run.log 2>&1 &
demo=$!
pids+=("$demo")
for _ in $(seq 1200); do grep -q "^music: \|Song succesfully" run.log && break; sleep 0.1; done
window=$(xdotool search --sync --onlyvisible --pid "$demo" | head -1)
sleep 1
xdotool key --window "$window" space
sleep 0.5
xdotool key --window "$window" 2
sleep 1
said() {  # text [times]: waits until run.log holds it
  for _ in $(seq 100); do [ "$(grep -cF "$1" run.log)" -ge "${2:-1}" ] && return 0; sleep 0.1; done
  return 1
}
key_at() { xdotool mousemove --window "$window" "$1" "$2" sleep 0.2 key --window "$window" "$3"; }
who="ORVANE: 'vahtimestari' (entry 14):"

xdotool mousemove --window "$window" 500 150 click 1
said "ORVANE: selected 'vahtimestari' (entry 14)" || fail "the click did not select the caretaker"
# His position keys follow his name and count (7): beats 0, 44, 44, 176, ...
line=$(grep -n "^vahtimestari " original | cut -d: -f1)
expect() {  # the original with a position key of his place at beat $1 after the keys at 44
  sed "$((line + 1))s/^7\$/8/; $((line + 4))a\\  10.45000 -0.17000 1.20000 $1" original
}
key_at 320 297 i
said "$who position key added at beat 102" || fail "I over the position row added no key"
cmp -s <(expect 102.0000) assets/direction || fail "I did not add exactly the key of his place at 102"
xdotool mousemove --window "$window" 320 297 mousedown 1 sleep 0.2 mousemove --window "$window" 340 297 \
  sleep 0.2 mousemove --window "$window" 360 297 sleep 0.2 mouseup 1
said "$who position key moved from beat 102 to 103" || fail "the drag did not move the key"
cmp -s <(expect 103.0000) assets/direction || fail "the drag did not move the key to beat 103 alone"
key_at 360 297 Delete
said "$who position key removed at beat 103" || fail "Delete removed no key"
cmp -s original assets/direction || fail "after Delete the file's keys are not those of before"
xdotool key --window "$window" bracketright
said "$who pose key at beat 102 set to pose 4" || fail "] did not step the pose key at 102"
xdotool mousemove --window "$window" 400 278 click 1
sleep 1
key_at 320 297 i
said "$who position key added at beat 104" || fail "the ruler click did not move the beat to 104"
for step in 1 2 3 4 5; do
  cp assets/direction previous
  xdotool key --window "$window" ctrl+z
  said "ORVANE: undid an edit" "$step" || fail "Ctrl+Z number $step undid nothing"
  cmp -s previous assets/direction && fail "Ctrl+Z number $step left the file as it was"
done
cmp -s original assets/direction || fail "five Ctrl+Z did not give the file back byte for byte"
[ "$(grep -c "ORVANE: selected" run.log)" -eq 1 ] || fail "a click in the band selected a layer"
echo "timeline band test passed"
