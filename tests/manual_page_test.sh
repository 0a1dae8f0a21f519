#!/usr/bin/env bash
# The manual page as the build makes it: it renders without a single
# warning, and it has an entry for every option --help names, every key of
# the README's key table, every environment variable the sources read and
# every exit status; the other pages render and carry their examples, and
# the render farm's page has an entry for each of its options.
#   manual_page_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
page=$build/packaging/velmora.6
scratch=$(mktemp -d /tmp/velmora_manual_page_test.XXXXXX)
trap 'rm -rf "$scratch"' EXIT
failed=0
miss() { echo "FAIL: $*" >&2; failed=1; }

LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -P -cbou "$page" > "$scratch/page.txt" 2> "$scratch/groff.log"
LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" > /dev/null 2> "$scratch/man.log"
for log in groff.log man.log; do
  [ ! -s "$scratch/$log" ] || { cat "$scratch/$log" >&2; miss "the page has the warnings above"; }
done
# The text of one section, from its heading to the next.
section() { sed -n "/^$1\$/,/^[A-Z][A-Z ]*\$/p" "$scratch/page.txt"; }
# An entry is a tag at the first indent; text run on into another
# paragraph (a missing .TP) is indented further.
tagged() { section "$1" | grep -qE "^ {7}$2([ ,]|\$)"; }

for option in $("$build/velmora" --help | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  tagged OPTIONS "$option" || miss "OPTIONS has no entry for $option"
done

# The first column of the README's key table, one key a line.
keys=$(awk -F'|' '/^\| key \|/ { table = 1; next } table && !/^\|/ { exit } table && !/^\|-/ { print $2 }' \
  "$source/README.md" | sed 's/`//g; s/ to /, /g' | tr ',' '\n' | sed 's/^ *//; s/ *$//' | grep -v '^$')
[ "$(echo "$keys" | wc -l)" -ge 10 ] || miss "no key table in README.md: '$keys'"
while read -r key; do
  section KEYS | grep -qwF -- "$key" || miss "KEYS does not name '$key'"
done <<< "$keys"

for variable in $(grep -rhoE '(getenv|environment)\("[A-Z_]+"\)' "$source/src" | grep -oE '[A-Z][A-Z_]+' | sort -u); do
  section ENVIRONMENT | grep -qw -- "$variable" || miss "ENVIRONMENT does not name $variable"
done

for status in 0 1 2 130 143; do
  tagged 'EXIT STATUS' "$status" || miss "EXIT STATUS has no entry for $status"
done
# The layer tool's page and the asset formats' pages: each renders without
# a warning and has its worked example; the description's page names every
# setting and every sampler the reader knows.
for name in velmora_layer.1 velmora-direction.5 velmora-mesh.5 velmora-layer.5; do
  other=$build/packaging/$name
  LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -P -cbou "$other" > "$scratch/other.txt" 2> "$scratch/other.log" || true
  [ ! -s "$scratch/other.log" ] || { cat "$scratch/other.log" >&2; miss "$name has the warnings above"; }
  grep -q '^EXAMPLE$' "$scratch/other.txt" || miss "$name has no EXAMPLE"
done
LC_ALL=C.UTF-8 groff -man -Tutf8 -P -cbou "$build/packaging/velmora-layer.5" > "$scratch/layer.txt" 2> /dev/null
samplers=$(sed -n '/kSamplerNames\[/,/};/p' "$source/src/demo/layer_description.cpp" | grep -oE '"[a-z_]+"' | tr -d '"')
[ "$(echo "$samplers" | wc -l)" -eq 7 ] || miss "no seven sampler names in layer_description.cpp: $samplers"
for word in sampler picture bloom cull $samplers; do
  grep -qw -- "$word" "$scratch/layer.txt" || miss "velmora-layer(5) does not name '$word'"
done
# The render farm's page, against the options its usage names.
farm_page=$build/packaging/velmora-render-farm.1
LC_ALL=C.UTF-8 groff -ww -man -Tutf8 -P -cbou "$farm_page" > "$scratch/page.txt" 2> "$scratch/groff.log"
[ ! -s "$scratch/groff.log" ] || { cat "$scratch/groff.log" >&2; miss "the render farm's page has the warnings above"; }
for option in $(bash "$source/tools/render_farm.sh" 2>&1 | grep -oE -- '--[a-z][a-z-]*' | sort -u); do
  tagged OPTIONS "$option" || miss "the render farm's OPTIONS has no entry for $option"
done
[ "$failed" -eq 0 ] || exit 1
echo "manual page test passed"
