#!/usr/bin/env bash
# CTest's emulator for Windows programs: runs PROGRAM under Wine in the
# session that session.sh started in SESSION_DIR.
#   run.sh SESSION_DIR PROGRAM [ARGS...]
set -euo pipefail
session=$1
shift
if [ ! -f "$session/env" ]; then
  echo "run.sh: no Wine session in $session (run the test through ctest, which starts one)" >&2
  exit 1
fi
# shellcheck source=/dev/null
source "$session/env"
exec wine "$@"
