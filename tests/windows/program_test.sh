#!/usr/bin/env bash
# velmora.exe under Wine, run from the source tree (its assets/):
#   program_test.sh SESSION_DIR VELMORA_EXE banner
#     the short windowed run prints the banner of a 4.5 context and exits 0;
#   program_test.sh SESSION_DIR VELMORA_EXE no-gl45
#     with no 4.5 context the "OpenGL function missing" box appears; Enter
#     on it ends the program with 1 and the context's log line;
#   program_test.sh SESSION_DIR VELMORA_EXE no-assets
#     velmora.exe alone in a folder (started from inside the zip): a box
#     names the folders searched, Enter ends it with 1; with
#     VELMORA_NO_MESSAGE_BOXES set the same text goes to standard error;
#   program_test.sh SESSION_DIR VELMORA_EXE edit
#     with --edit on a copy of the assets, paused at beat 102: one click
#     selects the caretaker, one drag writes his key, Ctrl+Z gives the
#     direction file back byte for byte; in the timeline band I adds his
#     position key at 102, a drag moves it to 103, Delete removes it, ]
#     steps his pose key, a ruler click goes to beat 104 where I adds a key,
#     five Ctrl+Z give the file back, and a drag let go outside
#     the window writes its key too.
set -uo pipefail
session=$1
exe=$2
mode=$3
here=$(cd "$(dirname "$0")" && pwd)
run=(bash "$here/../wine/run.sh" "$session")
cd "$here/../.."

fail() {
  echo "FAIL: $*"
  exit 1
}

# Runs the program in the background into log until the box titled $1
# shows, answers it with Enter and leaves the exit code in status.
answer_box() {
  local title=$1
  shift
  "$@" >"$log" 2>&1 &
  local program=$! box=""
  for _ in $(seq 100); do
    box=$(xdotool search --name "^$title\$" 2>/dev/null | head -n 1)
    [ -n "$box" ] && break
    kill -0 "$program" 2>/dev/null || break
    sleep 0.2
  done
  if [ -z "$box" ]; then
    kill "$program" 2>/dev/null
    wait "$program"
    cat "$log"
    fail "no message box within 20 s"
  fi
  echo "message box: X window $box"
  sleep 0.5
  xdotool windowfocus "$box" 2>/dev/null
  xdotool key --window "$box" Return
  xdotool key Return
  wait "$program"
  status=$?
  cat "$log"
}

case "$mode" in
  banner)
    output=$(timeout 60 "${run[@]}" "$exe" --resolution 64x64 --windowed --frames 3 2>&1)
    status=$?
    echo "$output" | head -n 12
    [ "$status" -eq 0 ] || fail "exit code $status"
    grep -q '^Welcome to ORVANE\.' <<<"$output" || fail "no welcome line"
    grep -q '^gl  4\.5 (Core Profile)' <<<"$output" || fail "no 'gl  4.5' line"
    ;;
  no-gl45)
    # shellcheck source=/dev/null
    source "$session/env"
    log=$(mktemp)
    trap 'rm -f "$log"' EXIT
    answer_box 'OpenGL function missing' env MESA_GL_VERSION_OVERRIDE=4.3 timeout 60 "${run[@]}" "$exe" \
      --resolution 64x64 --windowed --frames 1
    [ "$status" -eq 1 ] || fail "exit code $status, not 1"
    grep -q "ORVANE: couldn't create an OpenGL 4.5 core context: " "$log" || fail "no context line"
    ;;
  no-assets)
    # shellcheck source=/dev/null
    source "$session/env"
    alone=$(mktemp -d)
    log=$alone/log
    trap 'rm -rf "$alone"' EXIT
    cp "$exe" "$alone/velmora.exe"
    cd "$alone" || fail "no folder $alone"
    searched="No asset folder: looked for 'Z:.*assets', 'Z:.*assets', 'Z:.*assets'\."
    output=$(VELMORA_NO_MESSAGE_BOXES=1 timeout 60 "${run[@]}" velmora.exe --resolution 64x64 --windowed --frames 1 2>&1)
    status=$?
    echo "$output" | tail -n 4
    [ "$status" -eq 1 ] || fail "exit code $status without boxes, not 1"
    grep -q "^Velmora cannot start: $searched" <<<"$output" || fail "no reason on standard error without boxes"
    answer_box 'Velmora cannot start' timeout 60 "${run[@]}" velmora.exe --resolution 64x64 --windowed --frames 1
    [ "$status" -eq 1 ] || fail "exit code $status, not 1"
    grep -q "ERROR: $searched" "$log" || fail "no asset folder line"
    ! grep -q "^Velmora cannot start" "$log" || fail "the reason went to standard error, not into the box"
    ;;
  edit)
    # shellcheck source=/dev/null
    source "$session/env"
    scratch=$(mktemp -d /tmp/velmora_wine_edit.XXXXXX)
    trap 'kill "$program" 2>/dev/null; rm -rf "$scratch"' EXIT
    cp -r assets "$scratch/assets"
    cp assets/direction "$scratch/original"
    # Key 2 seeks to beat 102, where the caretaker stands under the click.
    printf 'start 0\nedit 102\n' > "$scratch/assets/sections"
    cd "$scratch"
    timeout 120 "${run[@]}" "$exe" --resolution 320x180 --windowed --from 100 --edit >run.log 2>&1 &
    program=$!
    window=""
    for _ in $(seq 300); do
      window=$(xdotool search --onlyvisible --name '^Velmora$' 2>/dev/null | head -n 1)
      [ -n "$window" ] && grep -q "Song succesfully\|^music: " run.log && break
      sleep 0.2
    done
    [ -n "$window" ] || { cat run.log; fail "no window within 60 s"; }
    said() { for _ in $(seq 100); do grep -qF "$1" run.log && return 0; sleep 0.1; done; return 1; }
    sleep 1
    xdotool windowfocus "$window" 2>/dev/null
    xdotool key --window "$window" space
    sleep 0.5
    xdotool key --window "$window" 2
    sleep 1
    xdotool mousemove --window "$window" 250 75 click 1
    said "ORVANE: selected 'vahtimestari' (entry 14)" || { cat run.log; fail "the click selected nothing"; }
    xdotool mousemove --window "$window" 250 75 mousedown 1 sleep 0.2 mousemove --window "$window" 270 75 \
      sleep 0.2 mousemove --window "$window" 290 75 sleep 0.2 mouseup 1
    said "of 'vahtimestari' position (" || { cat run.log; fail "the drag wrote no key"; }
    cmp -s original assets/direction && fail "the drag left the file as it was"
    xdotool key --window "$window" ctrl+z
    said "ORVANE: undid an edit" || { cat run.log; fail "Ctrl+Z undid nothing"; }
    cmp -s original assets/direction || fail "Ctrl+Z did not give the file back byte for byte"
    # The band at 320x180: ruler y 135 to 143, position row 144 to 152, beat 102 at x 160, 20 pixels a beat.
    who="ORVANE: 'vahtimestari' (entry 14):"
    key_at() { xdotool mousemove --window "$window" "$1" "$2" sleep 0.3 key --window "$window" "$3"; }
    key_at 160 148 i
    said "$who position key added at beat 102" || { cat run.log; fail "I added no key"; }
    xdotool mousemove --window "$window" 160 148 mousedown 1 sleep 0.3 mousemove --window "$window" 170 148 \
      sleep 0.3 mousemove --window "$window" 180 148 sleep 0.3 mouseup 1
    said "$who position key moved from beat 102 to 103" || { cat run.log; fail "the drag moved no key"; }
    key_at 180 148 Delete
    said "$who position key removed at beat 103" || { cat run.log; fail "Delete removed no key"; }
    cmp -s original assets/direction || fail "after Delete the file is not as before"
    xdotool key --window "$window" bracketright
    said "$who pose key at beat 102 set to pose 4" || { cat run.log; fail "] did not step the pose key"; }
    xdotool mousemove --window "$window" 200 139 click 1
    sleep 1
    key_at 160 148 i
    said "$who position key added at beat 104" || { cat run.log; fail "the ruler click did not go to beat 104"; }
    for step in 1 2 3 4 5; do
      cp assets/direction previous
      xdotool key --window "$window" ctrl+z
      for _ in $(seq 100); do [ "$(grep -c "ORVANE: undid" run.log)" -ge $((step + 1)) ] && break; sleep 0.1; done
      cmp -s previous assets/direction && fail "Ctrl+Z number $step left the file as it was"
    done
    cmp -s original assets/direction || fail "five Ctrl+Z did not give the file back byte for byte"
    # A drag let go outside the window still ends there and writes its key.
    xdotool mousemove --window "$window" 250 75 mousedown 1 sleep 0.2 mousemove --window "$window" 270 75 \
      sleep 0.2 mousemove 5 5 sleep 0.3 mouseup 1
    for _ in $(seq 100); do [ "$(grep -c "of 'vahtimestari' position (" run.log)" -ge 2 ] && break; sleep 0.1; done
    [ "$(grep -c "of 'vahtimestari' position (" run.log)" -ge 2 ] || { cat run.log; fail "a drag let go outside never ended"; }
    grep "ORVANE: selected\|ORVANE: key at\|ORVANE: undid\|$who" run.log
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "PASS"
