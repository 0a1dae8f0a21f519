#!/usr/bin/env bash
# velmora-windows.zip as a Windows user gets it: its file list (program,
# README.txt with CRLF line ends, the runtime's licence notices, assets, no
# build-tree note), the FileVersion and icon sizes velmora.exe carries, and
# no path of the build machine in the program.
#   zip_test.sh ZIP VERSION SOURCE_DIR BINARY_DIR WINDRES
set -euo pipefail
zip=$1
version=$2
source=$3
binary=$4
windres=$5
scratch=$(mktemp -d /tmp/velmora_zip_test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

[ -f "$zip" ] || fail "no $zip (cmake --build BUILD --target windows_zip)"
unzip -Z1 "$zip" | sort > "$scratch/list"
for file in velmora.exe velmora_layer.exe README.txt LICENSES/gcc-runtime-libraries.txt LICENSES/GPL-3.txt \
    LICENSES/mingw-w64-and-winpthreads.txt assets/track.mp3 assets/shaders/final.glsl; do
  grep -qx "$file" "$scratch/list" || fail "the zip lacks $file"
done
! grep -i 'source-tree' "$scratch/list" || fail "the build tree's note is in the zip"
size=$(stat -c %s "$zip")
unzip -q "$zip" -d "$scratch/unpacked"
cd "$scratch/unpacked"

# Every line of README.txt ends in CR LF.
[ "$(grep -c $'\r$' README.txt)" = "$(wc -l < README.txt)" ] || fail "README.txt has LF-only lines"
grep -q 'OpenGL 4.5' README.txt && grep -q -- '--render OUT.mp4' README.txt || fail "README.txt lacks its content"
grep -q 'GCC RUNTIME LIBRARY EXCEPTION' LICENSES/gcc-runtime-libraries.txt || fail "no runtime exception"
grep -q 'GNU GENERAL PUBLIC LICENSE' LICENSES/GPL-3.txt && grep -q 'Version 3' LICENSES/GPL-3.txt || fail "no GPL 3"
grep -q 'winpthreads' LICENSES/mingw-w64-and-winpthreads.txt || fail "no winpthreads notice"

# The VERSIONINFO strings: each key, then its value.
strings -el velmora.exe | grep -A1 -x FileVersion > "$scratch/file_version"
[ "$(sed -n 2p "$scratch/file_version")" = "$version" ] || fail "FileVersion: $(cat "$scratch/file_version")"
strings -el velmora.exe | grep -A1 -x ProductVersion | grep -qx "$version" || fail "ProductVersion"

# Icon group 101 as windres writes it back: widths 16, 32, 48 and 0 (256), in octal.
"$windres" -i velmora.exe -O rc -o "$scratch/resources.rc"
widths=$(sed -n '/^101 14 /,/^END/p' "$scratch/resources.rc" | grep -o '^ *"\\[0-7]*' | tr -d ' "\\' | tr '\n' ' ')
[ "$widths" = "020 040 060 000 " ] || fail "icon 101 widths (octal): $widths"

# No path of this build machine, in single-byte or UTF-16 strings.
for exe in velmora.exe velmora_layer.exe; do
  for path in "$source" "$binary" build-windows; do
    if strings -a $exe | grep -iF "$path" || strings -a -el $exe | grep -iF "$path"; then
      fail "$exe holds '$path'"
    fi
  done
done
echo "zip: $(wc -l < "$scratch/list") files, $size bytes; FileVersion $version"
