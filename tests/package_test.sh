#!/usr/bin/env bash
# The Debian package made by cpack from this build: its name and control
# fields (version as "velmora --version" prints it, dependencies computed
# from the binary, ffmpeg, parallel and rsync recommended), its exact file list, and its
# desktop entry.
#   package_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d /tmp/velmora_package_test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

LC_ALL=C.UTF-8 cpack --config "$build/CPackConfig.cmake" -B "$scratch" > "$scratch/cpack.log" || { cat "$scratch/cpack.log"; fail "cpack"; }
version=$("$build/velmora" --version)
version=${version#velmora }
deb=$scratch/velmora_${version}_amd64.deb
[ -f "$deb" ] || { ls "$scratch"; fail "no $deb"; }

field() { dpkg-deb -f "$deb" "$1"; }
[ "$(field Package)" = velmora ] || fail "Package: $(field Package)"
[ "$(field Version)" = "$version" ] || fail "Version: $(field Version), the program says $version"
[ "$(field Architecture)" = amd64 ] || fail "Architecture: $(field Architecture)"
for library in libc6 libsdl2-2.0-0 libsdl2-image-2.0-0 libmpg123-0 libstdc++6 libgl1 libegl1; do
  [[ ", $(field Depends)," == *", $library"[\ ,]* ]] || fail "Depends lacks $library: $(field Depends)"
done
[ "$(field Recommends)" = "ffmpeg, parallel, rsync" ] || fail "Recommends: $(field Recommends)"
[ "$(field Description | wc -l)" -gt 5 ] || fail "no long description: $(field Description)"

dpkg-deb -x "$deb" "$scratch/root"
(cd "$scratch/root" && find . -type f -o -type l | sort) > "$scratch/files"
{
  printf '%s\n' ./usr/bin/velmora ./usr/bin/velmora_layer ./usr/bin/velmora-render-farm ./usr/share/applications/velmora.desktop \
    ./usr/share/man/man1/velmora_layer.1.gz ./usr/share/man/man5/velmora-{direction,mesh,layer}.5.gz \
    ./usr/share/icons/hicolor/{32x32,64x64,128x128}/apps/velmora.png ./usr/share/man/man6/velmora.6.gz \
    ./usr/share/man/man1/velmora-render-farm.1.gz \
    ./usr/share/doc/velmora/{README.md.gz,changelog.gz,copyright}
  (cd "$source" && find assets -type f | sed 's|^|./usr/share/velmora/|')
} | sort > "$scratch/expected"
diff "$scratch/expected" "$scratch/files" || fail "the package's files differ from the list above"
for file in usr/share/man/man6/velmora.6.gz usr/share/man/man5/velmora-layer.5.gz usr/share/man/man1/velmora-render-farm.1.gz usr/share/doc/velmora/changelog.gz; do
  gzip -t "$scratch/root/$file" || fail "$file is not gzip"
done

desktop=$scratch/root/usr/share/applications/velmora.desktop
desktop-file-validate "$desktop" || fail "desktop-file-validate"
grep -qx 'Exec=velmora' "$desktop" || fail "the desktop entry does not start the settings dialog"
grep -qx 'Icon=velmora' "$desktop" || fail "the desktop entry names another icon"
echo "package test passed"
