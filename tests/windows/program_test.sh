#!/usr/bin/env bash
# velmora.exe under Wine, run from the source tree (its assets/):
#   program_test.sh SESSION_DIR VELMORA_EXE banner
#     the short windowed run prints the banner of a 4.5 context and exits 0;
#   program_test.sh SESSION_DIR VELMORA_EXE no-gl45
#     with no 4.5 context the "OpenGL function missing" box appears; Enter
#     on it ends the program with 1 and the context's log line.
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
    MESA_GL_VERSION_OVERRIDE=4.3 timeout 60 "${run[@]}" "$exe" --resolution 64x64 --windowed --frames 1 >"$log" 2>&1 &
    program=$!
    box=""
    for _ in $(seq 100); do
      box=$(xdotool search --name '^OpenGL function missing$' 2>/dev/null | head -n 1)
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
    [ "$status" -eq 1 ] || fail "exit code $status, not 1"
    grep -q "ORVANE: couldn't create an OpenGL 4.5 core context: " "$log" || fail "no context line"
    ;;
  *) fail "unknown mode $mode" ;;
esac
echo "PASS"
