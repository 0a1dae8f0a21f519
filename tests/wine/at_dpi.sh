#!/usr/bin/env bash
# Runs Windows programs in the session with the screen at DPI dots per
# inch (HKCU\Control Panel\Desktop LogPixels), put back to the session's own
# afterwards. A program reads it as it starts, so the test runs alone
# (RUN_SERIAL). VELMORA_EXPECT_DPI tells the programs what was set.
#   at_dpi.sh SESSION_DIR DPI PROGRAM [ARGS...] [--- PROGRAM [ARGS...]]...
set -uo pipefail
session=$1
dpi=$2
shift 2
here=$(cd "$(dirname "$0")" && pwd)
# shellcheck source=/dev/null
source "$session/env"
key='HKCU\Control Panel\Desktop'
restore() { wine reg delete "$key" /v LogPixels /f >/dev/null 2>&1; }
trap restore EXIT
wine reg add "$key" /v LogPixels /t REG_DWORD /d "$dpi" /f >/dev/null || exit 1
export VELMORA_EXPECT_DPI=$dpi
status=0
while [ $# -gt 0 ]; do
  command=()
  while [ $# -gt 0 ] && [ "$1" != "---" ]; do command+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  echo "== ${command[*]} at $dpi DPI"
  bash "$here/run.sh" "$session" "${command[@]}" || status=1
done
exit $status
