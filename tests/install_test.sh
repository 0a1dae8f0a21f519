#!/usr/bin/env bash
# The installed program: "cmake --install" into a fresh prefix, the copy
# run headless from another working directory and, with its assets taken
# away, a first error that names every folder searched. (The manual page's
# content is manual_page_test's.)
#   install_test.sh BUILD_DIR
set -euo pipefail
build=$1
scratch=$(realpath "$(mktemp -d /tmp/velmora_install_test.XXXXXX)")
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
prefix=$scratch/prefix

cmake --install "$build" --prefix "$prefix" > "$scratch/install.log"
for file in bin/velmora bin/velmora_layer bin/velmora-render-farm share/man/man1/velmora_layer.1 \
    share/man/man5/velmora-{direction,mesh,layer}.5 share/velmora/assets/direction share/velmora/assets/track.mp3 \
    share/velmora/assets/shaders/final.glsl share/applications/velmora.desktop \
    share/icons/hicolor/{32x32,64x64,128x128}/apps/velmora.png share/man/man6/velmora.6 \
    share/doc/velmora/README.md share/doc/velmora/copyright; do
  [ -f "$prefix/$file" ] || fail "not installed: $file"
done
[ -z "$(find "$prefix" -name velmora-source-tree.txt)" ] || fail "the build tree's note was installed"

mkdir "$scratch/elsewhere"
cd "$scratch/elsewhere"
run() { SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy "$prefix/bin/velmora" --resolution 64x64 --windowed --frames 3; }
status=0
run > run.log 2>&1 || status=$?
[ "$status" -eq 0 ] || { cat run.log; fail "the installed copy exited with $status"; }
if grep -E "ERROR|WARNING" run.log; then fail "the installed copy logged the problems above"; fi

# The render farm runs the program beside it, with no velmora on PATH.
status=0
PATH=/usr/bin:/bin "$prefix/bin/velmora-render-farm" farm.mkv --fps 20 --from 0 --to 1 --chunks 99 > farm.log 2>&1 || status=$?
grep -q "more chunks than the range's 13 frames" farm.log || { cat farm.log; fail "the installed render farm"; }

mv "$prefix/share/velmora/assets" "$prefix/share/velmora/moved"
status=0
run > missing.log 2>&1 || status=$?
[ "$status" -ne 0 ] || fail "without assets the installed copy exited with 0"
expected="ORVANE (assets) ERROR: No asset folder: looked for '$PWD/assets', '$prefix/bin/assets', \
'$prefix/share/velmora/assets'."
first=$(grep -m1 -E "ERROR|WARNING" missing.log || true)
[ "$first" = "$expected" ] || { cat missing.log; fail "first error '$first', expected '$expected'"; }
echo "install test passed"
