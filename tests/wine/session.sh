#!/usr/bin/env bash
# One Wine session for a test run: a fresh WINEPREFIX (its first start takes
# about 15 s, so the run makes it once and every test shares it), a
# persistent wineserver, a private Xvfb and a private PulseAudio server
# whose default sink is a null sink. The tests read the settings from
# SESSION_DIR/env.
#   session.sh start SESSION_DIR [KEEPALIVE.exe]
#   session.sh stop SESSION_DIR
# KEEPALIVE.exe, a program that holds a hidden window, keeps the desktop
# (and with it COM's services) alive between tests.
set -euo pipefail
command=$1
session=$2

stop() {
  if [ -f "$session/env" ]; then
    # shellcheck source=/dev/null
    source "$session/env"
    wineserver -k 2>/dev/null || true
  fi
  if [ -f "$session/pids" ]; then
    while read -r pid; do kill "$pid" 2>/dev/null || true; done <"$session/pids"
  fi
  rm -rf "$session"
}

case "$command" in
  start)
    if ! command -v wine >/dev/null; then
      echo "session.sh: wine is not installed (./setup.sh windows installs it)" >&2
      exit 1
    fi
    stop
    mkdir -p "$session/run" "$session/home"
    trap 'stop' ERR

    # Every server started here keeps none of this script's output open, or
    # CTest would wait for it.
    Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp -noreset \
      3>"$session/display" </dev/null >"$session/xvfb.log" 2>&1 &
    echo $! >>"$session/pids"
    for _ in $(seq 200); do
      grep -q . "$session/display" 2>/dev/null && break
      sleep 0.1
    done
    display=$(head -n1 "$session/display" 2>/dev/null || true)
    if [ -z "$display" ]; then
      echo "session.sh: Xvfb did not start within 20 s; its log:" >&2
      cat "$session/xvfb.log" >&2
      stop
      exit 1
    fi

    cat >"$session/pulse.pa" <<PA
load-module module-null-sink sink_name=velmora_null
set-default-sink velmora_null
load-module module-native-protocol-unix auth-anonymous=1 socket=$session/pulse.socket
PA
    XDG_RUNTIME_DIR="$session/run" HOME="$session/home" \
      pulseaudio --daemonize=no --exit-idle-time=-1 --disallow-exit -n -F "$session/pulse.pa" \
      </dev/null >"$session/pulse.log" 2>&1 &
    echo $! >>"$session/pids"

    cat >"$session/env" <<ENV
export WINEPREFIX="$session/prefix"
export WINEDEBUG=-all
export WINEARCH=win64
export DISPLAY=":$display"
export PULSE_SERVER="unix:$session/pulse.socket"
ENV
    # shellcheck source=/dev/null
    source "$session/env"
    mkdir -p "$WINEPREFIX"
    wineserver -p </dev/null >"$session/wineserver.log" 2>&1
    # No Mono or Gecko installer dialog: nobody is there to answer it. The
    # services wineboot leaves running inherit its output: a file, not ours.
    if ! WINEDLLOVERRIDES="mscoree,mshtml=" wine wineboot --init </dev/null >"$session/wineboot.log" 2>&1; then
      echo "session.sh: wineboot failed:" >&2
      cat "$session/wineboot.log" >&2
      stop
      exit 1
    fi
    for _ in $(seq 50); do
      [ -S "$session/pulse.socket" ] && break
      sleep 0.1
    done
    if [ ! -S "$session/pulse.socket" ]; then
      echo "session.sh: PulseAudio did not start:" >&2
      cat "$session/pulse.log" >&2
      stop
      exit 1
    fi
    if [ -n "${3:-}" ]; then
      wine "$3" </dev/null >"$session/keepalive.log" 2>&1 &
      echo $! >>"$session/pids"
    fi
    trap - ERR
    echo "Wine session: prefix $WINEPREFIX, display $DISPLAY, $PULSE_SERVER"
    ;;
  stop) stop ;;
  *) echo "usage: session.sh start|stop SESSION_DIR" >&2; exit 2 ;;
esac
