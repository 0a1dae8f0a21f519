#!/usr/bin/env bash
# velmora_layer.exe under Wine, once, on a green disk in an asset folder of
# its own, named the Windows way: the mesh, pose, shader and entry are
# written, the mesh naming its picture with "/" (the refusals are
# layer_tool_test's, on Linux).
#   layer_tool_test.sh SESSION_DIR VELMORA_LAYER_EXE SOURCE_DIR
set -euo pipefail
session=$1
exe=$2
source=$3
run=(bash "$(cd "$(dirname "$0")" && pwd)/../wine/run.sh" "$session")
scratch=$(mktemp -d /tmp/velmora_layer_wine_test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
mkdir -p "$scratch/assets/gfx/uusi" "$scratch/assets/shaders"
cp "$source/assets/direction" "$scratch/assets/direction"
cd "$scratch"
ffmpeg -v error -f lavfi -i color=c=black:s=128x128,format=rgba \
  -vf "geq=r=0:g=200:b=0:a='if(lte(hypot(X-63.5\,Y-63.5)\,56)\,255\,0)'" -frames:v 1 assets/gfx/uusi/pallo.png

"${run[@]}" "$exe" 'assets\gfx\uusi\pallo.png' > out.txt 2>&1 || { cat out.txt; fail "velmora_layer.exe failed"; }
grep -q "^velmora_layer: 'pallo' is entry 22 of " out.txt || { cat out.txt; fail "it said the above"; }
[ "$(head -1 assets/gfx/uusi/pallo.luu | tr -d '\r')" = assets/gfx/uusi/pallo.png ] || fail "the mesh names $(head -1 assets/gfx/uusi/pallo.luu)"
[ -f assets/gfx/uusi/pallo.ele ] && grep -q layer_fragment.glsl assets/shaders/pallo.glsl || fail "no pose or shader"
[ "$(head -1 assets/direction)" = 23 ] && grep -qx "pallo assets/gfx/uusi/pallo" assets/direction || fail "no entry"
echo "velmora_layer.exe under Wine: $(cat out.txt)"
