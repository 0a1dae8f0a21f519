#!/usr/bin/env bash
# Fails on any include that runs beside or above its file's unit. The units,
# bottom to top (those on one line are beside each other):
#   base; platform; gl, math; assets; graph, media; engine; demo; app
# A file may include its own unit and the units below it. A platform back
# end (platform/sdl, platform/win32) includes only base, the files directly
# in platform/ and its own folder.
#   include_order.sh SRC_DIR
set -euo pipefail
src=${1:?usage: include_order.sh SRC_DIR}

rank() {
  case $1 in
    base) echo 0 ;; platform) echo 1 ;; gl | math) echo 2 ;; assets) echo 3 ;;
    graph | media) echo 4 ;; engine) echo 5 ;; demo) echo 6 ;; app) echo 7 ;;
    *) echo -1 ;;
  esac
}

faults=0
checked=0
while IFS= read -r file; do
  relative=${file#"$src"/}
  unit=${relative%%/*}
  own=$(rank "$unit")
  if [ "$own" -lt 0 ]; then
    echo "$relative: not in a known unit"
    faults=$((faults + 1))
    continue
  fi
  backend=""
  case $relative in platform/*/*) backend=${relative#platform/}; backend=${backend%%/*} ;; esac
  while IFS=: read -r line included; do
    checked=$((checked + 1))
    target=${included%%/*}
    if [ "$target" = "$included" ]; then
      continue  # a file beside the includer, by its bare name
    fi
    if [ -n "$backend" ]; then
      case $included in
        base/* | platform/"$backend"/*) continue ;;
        platform/*/*) ;;
        platform/*) continue ;;
      esac
      echo "$relative:$line: the $backend back end includes \"$included\""
      faults=$((faults + 1))
      continue
    fi
    theirs=$(rank "$target")
    if [ "$target" != "$unit" ] && { [ "$theirs" -lt 0 ] || [ "$theirs" -ge "$own" ]; }; then
      echo "$relative:$line: $unit includes \"$included\" ($target is not below $unit)"
      faults=$((faults + 1))
    fi
  done < <(grep -n '^[[:space:]]*#[[:space:]]*include[[:space:]]*"' "$file" | sed -E 's/^([0-9]+):[^"]*"([^"]+)".*/\1:\2/')
done < <(find "$src" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.inc' \) | sort)

echo "include_order: $checked includes checked, $faults running beside or above their unit"
[ "$faults" -eq 0 ]
