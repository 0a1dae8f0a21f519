#!/usr/bin/env bash
# velmora_art keeps a direction file changed by hand since it wrote it,
# says so, and overwrites it only with --force; the repository's own
# direction file is the one it last wrote.
#   art_hand_edits_test.sh ART_PROGRAM SOURCE_DIR
set -euo pipefail
art=$1
source=$2
root=$(mktemp -d /tmp/velmora_art_test.XXXXXX)
trap 'rm -rf "$root"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
sections=$source/tools/synth/track.sections
direction=$root/assets/direction

"$art" "$root" "$sections" > /dev/null
cmp -s "$direction" "$source/assets/direction" || fail "the generated direction differs from the repository's"
cmp -s "$root/tools/art/direction.written" "$source/tools/art/direction.written" ||
  fail "the repository's stamp is not that of its direction file"

sed -i '3s/.*/  0.50000 0.10000 0.00000 0.0000/' "$direction"
cp "$direction" "$root/edited"
"$art" "$root" "$sections" > /dev/null 2> "$root/err" || fail "a kept hand edit failed the run"
cmp -s "$direction" "$root/edited" || fail "the hand edit was overwritten"
grep -q "changed by hand.*--force" "$root/err" || { cat "$root/err"; fail "keeping the edit was not said"; }

"$art" "$root" "$sections" --force > /dev/null 2> "$root/err"
cmp -s "$direction" "$source/assets/direction" || fail "--force did not overwrite the edit"
[ ! -s "$root/err" ] || { cat "$root/err"; fail "--force said something"; }
"$art" "$root" "$sections" > /dev/null 2> "$root/err"
[ ! -s "$root/err" ] || { cat "$root/err"; fail "a file it wrote itself counted as edited"; }
echo "art hand edits test passed"
