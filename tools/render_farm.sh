#!/bin/bash
# Renders a range of the demo in chunks, each a plain `velmora --render` of
# whole frames of the whole render's frame clock, run by GNU parallel on
# local job slots or on machines ssh reaches, then joins them without
# re-encoding and puts the music under the whole range once. With
# --lossless the result is the straight render's frames bit for bit. The job
# log in OUT.parts/ is the record of what is done: run the same command again
# after a kill or a failed machine and only the missing chunks are rendered.
#   render_farm.sh OUT [--resolution WxH] [--fps N] [--from A] [--to B] [--lossless]
#                  [--chunks N] [--jobs N] [--sshlogin LOGINS | --sshloginfile FILE]
# VELMORA names the program here (default: the velmora beside this script,
# else the one on PATH), VELMORA_REMOTE the one on the ssh machines
# (default: velmora on their PATH).
set -euo pipefail
me=render_farm
fail() { echo "$me: $*" >&2; exit 1; }
refuse() { echo "$me: $*" >&2; exit 2; }
usage() {
  echo "usage: $0 OUT [--resolution WxH] [--fps N] [--from A] [--to B] [--lossless]" >&2
  echo "       [--chunks N] [--jobs N] [--sshlogin LOGINS | --sshloginfile FILE]" >&2
  exit 2
}
number() { awk -v x="$1" 'BEGIN { exit !(x ~ /^-?[0-9]+(\.[0-9]+)?$/) }'; }
count() { [[ "$1" =~ ^[0-9]{1,6}$ ]]; }

[ $# -ge 1 ] && [[ "$1" != -* ]] || usage
out=$1
shift
resolution=1920x1080 fps=60 from=0 to=308 lossless="" chunks=8 jobs=1 sshlogin="" sshloginfile=""
while [ $# -gt 0 ]; do
  [ $# -ge 2 ] || [ "$1" = --lossless ] || usage
  case "$1" in
    --resolution) resolution=$2 ;;
    --fps) fps=$2 ;;
    --from) from=$2 ;;
    --to) to=$2 ;;
    --chunks) chunks=$2 ;;
    --jobs) jobs=$2 ;;
    --sshlogin) sshlogin=$2 ;;
    --sshloginfile) sshloginfile=$2 ;;
    --lossless) lossless=--lossless; shift; continue ;;
    *) usage ;;
  esac
  shift 2
done

[[ "$resolution" =~ ^[1-9][0-9]{0,4}x[1-9][0-9]{0,4}$ ]] ||
  refuse "--resolution needs two positive numbers, as in 1280x720"
number "$fps" && awk -v f="$fps" 'BEGIN { exit !(f > 0 && f <= 1000) }' || refuse "--fps must be above 0 and at most 1000"
number "$from" && number "$to" || refuse "--from and --to need beats, as in 24 or 60.5"
awk -v b="$from" 'BEGIN { exit !(b >= 0 && b < 308) }' || refuse "--from $from is outside the demo: it starts at beat 0 and ends at 308"
awk -v b="$to" 'BEGIN { exit !(b <= 308) }' || refuse "--to $to is past the demo's end, beat 308"
awk -v a="$from" -v b="$to" 'BEGIN { exit !(b > a) }' || refuse "--to $to must come after --from $from"
count "$chunks" && [ "$chunks" -ge 1 ] || refuse "--chunks needs a count of at least 1, not '$chunks'"
count "$jobs" && [ "$jobs" -ge 1 ] || refuse "--jobs needs a count of at least 1, not '$jobs'"
[ -z "$sshlogin" ] || [ -z "$sshloginfile" ] || refuse "give --sshlogin or --sshloginfile, not both"
[ -z "$sshloginfile" ] || [ -r "$sshloginfile" ] || refuse "cannot read the --sshloginfile '$sshloginfile'"
extension=${out##*.}
extension=${extension,,}
[[ "$out" == *.* && "$out" != */ && "$extension" =~ ^(mp4|mkv|mov)$ ]] ||
  refuse "the video is H.264 with AAC sound, which needs a .mp4, .mkv or .mov file, not '$out'"
outdir=$(dirname -- "$out")
[ -d "$outdir" ] && [ -w "$outdir" ] || refuse "no writable folder '$outdir' to write '$out' into"
for tool in parallel ffmpeg ffprobe flock; do
  command -v "$tool" > /dev/null || fail "needs '$tool' on this machine (apt-get install parallel ffmpeg)"
done
here=$(cd "$(dirname -- "${BASH_SOURCE[0]}")" && pwd)
velmora=${VELMORA:-}
if [ -z "$velmora" ]; then
  if [ -x "$here/velmora" ]; then velmora=$here/velmora; else velmora=velmora; fi
fi
local_velmora=$(command -v -- "$velmora") || fail "no velmora program here ('$velmora'); set VELMORA to it"
remote_velmora=${VELMORA_REMOTE:-velmora}

# The whole render's frame clock: frame i shows beat i / fps x 97/60; a
# range holds the frames from the first at or after its start. Chunk k of
# C holds the range's frames [k * frames / C, (k + 1) * frames / C). One
# line a chunk, "NNNN<TAB>from beat<TAB>to beat<TAB>frames", the latest
# first: it has the most frames to run through before its own, so it starts
# before the short ones. The range's own ends are passed as given (beat 308
# ends the demo, and the frame after the last may lie past it).
plan=$(awk -v from="$from" -v to="$to" -v fps="$fps" -v chunks="$chunks" '
  function first(beat,   x, f) { if (beat <= 0) return 0; x = beat / (97 / 60) * fps - 1e-9; f = int(x); return f < x ? f + 1 : f }
  function beat(frame) { return sprintf("%.17g", frame / fps * (97 / 60)) }
  BEGIN {
    start = first(from); frames = first(to) - start
    if (frames < chunks) { print "too-few " frames; exit }
    print "frames " start " " frames
    for (k = chunks - 1; k >= 0; --k) {
      a = start + int(k * frames / chunks); b = start + int((k + 1) * frames / chunks)
      printf "%04d\t%s\t%s\t%d\n", k + 1, k == 0 ? from : beat(a), k == chunks - 1 ? to : beat(b), b - a
    }
  }')
read -r word first_frame total <<< "$(head -n1 <<< "$plan")"
[ "$word" = frames ] ||
  refuse "--chunks $chunks is more chunks than the range's $first_frame frames (beats $from to $to at $fps fps)"
seconds_of() { awk -v n="$1" -v fps="$fps" 'BEGIN { printf "%.6f", n / fps }'; }
short_seconds() { awk -v n="$1" -v fps="$fps" 'BEGIN { printf "%.2f", n / fps }'; }

logins=()
if [ -n "$sshlogin" ]; then logins=(--sshlogin "$sshlogin"); fi
if [ -n "$sshloginfile" ]; then logins=(--sshloginfile "$sshloginfile"); fi
quoted() { printf '%q' "$1"; }
# The program each machine runs: this one's here, VELMORA_REMOTE over ssh.
pick="if [ \"\$PARALLEL_SSHLOGIN\" = : ]; then v=$(quoted "$local_velmora"); else v=$(quoted "$remote_velmora"); fi"

# Every machine must be reachable and run the same velmora as this one:
# chunks of another version would not join into the straight render.
if [ ${#logins[@]} -gt 0 ]; then
  version=$("$local_velmora" --version)
  probe=$(mktemp -d)
  trap 'rm -rf "$probe"' EXIT
  parallel --will-cite "${logins[@]}" --nonall --tag --joblog "$probe/machines" \
    "$pick; \"\$v\" --version && ffprobe -version > /dev/null" > "$probe/versions" 2> "$probe/machines.err" || true
  unfit=$(awk -F'\t' 'NR > 1 && ($7 != 0 || $8 != 0) { printf "%s%s (exit %s)", sep, $2, $7; sep = ", " }' \
    "$probe/machines")
  [ -z "$unfit" ] || fail "cannot render on $unfit: unreachable through ssh, or no velmora and ffprobe there" \
    "$(sed 's/^/  /' "$probe/machines.err")"
  other=$(awk -F'\t' -v v="$version" '$2 != v { printf "%s%s (%s)", sep, $1, $2; sep = ", " }' "$probe/versions")
  [ -z "$other" ] || fail "these machines run another velmora than this one's '$version': $other"
  rm -rf "$probe"
  trap - EXIT
fi

outdir=$(cd "$outdir" && pwd)
name=$(basename -- "$out")
parts_name=$name.parts
parts=$outdir/$parts_name
mkdir -p "$parts"
exec 9> "$parts/lock"
flock -n 9 || fail "another render of '$out' is running (it holds '$parts/lock')"
settings="$resolution $fps $from $to $chunks ${lossless:-lossy} $("$local_velmora" --version)"
if [ -f "$parts/settings" ] && [ "$(cat "$parts/settings")" != "$settings" ]; then
  fail "'$parts' holds chunks of another render ($(cat "$parts/settings")); remove it to start this one"
fi
echo "$settings" > "$parts/settings"
tail -n +2 <<< "$plan" > "$parts/chunks"
# Chunks killed halfway; a chunk is only ever whole under its own name.
rm -f "$parts"/.part-*.mkv

# A chunk is done when its file is here, whoever rendered it: the job log
# is made to say so. A line saying done for a chunk whose file is gone
# (removed, or never brought back) is dropped, so that job runs again; a
# chunk left here by another runner (a job array) gets one.
done_chunks() { ls "$parts" | grep -c '^part-[0-9]*\.mkv$' || true; }
match_job_log() {
  ls "$parts" | sed -n 's/^part-\([0-9]*\)\.mkv$/\1/p' > "$parts/present"
  [ -f "$parts/joblog" ] || printf 'Seq\tHost\tStarttime\tJobRuntime\tSend\tReceive\tExitval\tSignal\tCommand\n' \
    > "$parts/joblog"
  awk -F'\t' 'FILENAME ~ /present$/ { here[$1] = 1; next }
    FILENAME ~ /chunks$/ { chunk[FNR] = $1; chunks = FNR; next }
    FNR == 1 || $7 != 0 || $8 != 0 { print; next }
    chunk[$1] in here { print; done[$1] = 1 }
    END { for (n = 1; n <= chunks; ++n) if (chunk[n] in here && !(n in done))
      printf "%d\t:\t0\t0\t0\t0\t0\t0\tpart-%s.mkv found in place\n", n, chunk[n] }' \
    "$parts/present" "$parts/chunks" "$parts/joblog" > "$parts/joblog.new"
  mv "$parts/joblog.new" "$parts/joblog"
}
match_job_log

# One chunk: rendered under a temporary name, its frames counted, then
# renamed. Over ssh it runs in a working folder of its own and is brought
# back by parallel; here it runs from this folder, as velmora would.
origin=$PWD
render="$pick; if [ \"\$PARALLEL_SSHLOGIN\" = : ]; then cd $(quoted "$origin") && d=$(quoted "$parts");"
render+=" else d=$(quoted "$parts_name"); mkdir -p \"\$d\"; fi;"
render+=" t=\"\$d/.part-{1}-\$\$.mkv\"; log=\"\$d/part-{1}.log\";"
render+=" \"\$v\" --render \"\$t\" --resolution $resolution --fps $fps --from {2} --to {3} $lossless > \"\$log\" 2>&1"
render+=" || { s=\$?; rm -f \"\$t\"; exit \$s; };"
render+=" n=\$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 \"\$t\");"
render+=" if [ \"\$n\" != {4} ]; then echo \"$me: the chunk has \$n frames, not {4}\" >> \"\$log\"; rm -f \"\$t\"; exit 3; fi;"
render+=" mv \"\$t\" \"\$d/part-{1}.mkv\""
transfer=()
if [ ${#logins[@]} -gt 0 ]; then
  transfer=(--workdir ... --return "$parts_name/part-{1}.mkv" --return "$parts_name/part-{1}.log" --cleanup)
fi

started=$(date +%s)
before=$(done_chunks)
echo "$me: $total frames (beats $from to $to at $fps fps) in $chunks chunks, $before done already"
# Chunks done of the total, and the time left at the pace of this run's chunks.
watch_progress() {
  local shown=""
  while sleep 2 && kill -0 $$ 2> /dev/null; do
    local now done line
    now=$(date +%s)
    done=$(done_chunks)
    line="$done/$chunks chunks done"
    if [ "$done" -gt "$before" ]; then
      local left=$(((now - started) * (chunks - done) / (done - before)))
      line+=", about $((left / 60)):$(printf %02d $((left % 60))) left"
    fi
    [ "$line" = "$shown" ] || printf '\r%s: %s   ' "$me" "$line"
    shown=$line
  done
}
watch_progress 9>&- &
watcher=$!
farm=""
stop() {
  kill "$watcher" 2> /dev/null || true
  [ -z "$farm" ] || { kill -TERM "$farm" 2> /dev/null || true; wait "$farm" 2> /dev/null || true; }
  # An encoder runs in a process group of its own and outlives parallel's
  # kill of its chunk, holding the lock: stopped means it has let go, so the
  # same command at once is not taken for a second run.
  exec 9>&-
  flock -w 60 "$parts/lock" true ||
    echo "$me: a chunk's encoder still holds '$parts/lock' after a minute" >&2
  echo
  match_job_log
  echo "$me: stopped with $(done_chunks) of $chunks chunks done; the same command again renders the rest" >&2
  exit "$1"
}
trap 'stop 130' INT
trap 'stop 143' TERM
cd "$outdir"

parallel --will-cite --colsep '\t' -j "$jobs" --joblog "$parts_name/joblog" --resume-failed --retries 2 \
  "${logins[@]}" "${transfer[@]}" "$render" :::: "$parts_name/chunks" &
farm=$!
wait "$farm" || true
farm=""
kill "$watcher" 2> /dev/null || true
wait "$watcher" 2> /dev/null || true
trap - INT TERM
echo
match_job_log

# Every chunk not here is named with where and why it last failed.
ls "$parts" | sed -n 's/^part-\([0-9]*\)\.mkv$/\1/p' > "$parts/present"
failures=$(awk -F'\t' -v parts="$parts" '
  FILENAME ~ /present$/ { here[$1] = 1; next }
  FILENAME ~ /chunks$/ { line[FNR] = $0; next }
  FNR > 1 { host[$1] = $2; code[$1] = $7; signal[$1] = $8 }
  END {
    for (n = 1; n in line; ++n) {
      split(line[n], c, "\t")
      if (c[1] in here) continue
      why = "was not run"
      if (n in code) {
        why = "failed on " host[n] ": "
        if (code[n] == 255) why = why "ssh could not reach it (exit 255)"
        else if (code[n] == 3) why = why "its frame count was wrong"
        else why = why "exit " code[n] (signal[n] != 0 ? ", signal " signal[n] : "")
      }
      printf "chunk %s (beats %s to %s, %d frames) %s; see %s/part-%s.log\n", c[1], c[2], c[3], c[4], why, parts, c[1]
    }
  }' "$parts/present" "$parts/chunks" "$parts/joblog" 2> /dev/null || true)
if [ -n "$failures" ]; then
  sed "s/^/$me: /" <<< "$failures" >&2
  fail "$(wc -l <<< "$failures") of $chunks chunks are missing; the same command again renders only those"
fi

# The music the local velmora would put under the range, from the asset
# tree it reads: the working folder's, beside it, the installed one, its
# source tree's.
music=""
exe_dir=$(dirname -- "$(readlink -f -- "$local_velmora")")
for tree in "$origin/assets" "$exe_dir/assets" "$exe_dir/../share/velmora/assets" \
    "$(head -n1 "$exe_dir/velmora-source-tree.txt" 2> /dev/null || true)/assets"; do
  if [ -d "$tree" ]; then
    [ ! -f "$tree/track.mp3" ] || music=$tree/track.mp3
    break
  fi
done
[ -n "$music" ] || echo "$me: no music file 'assets/track.mp3': the video has no sound" >&2

# Joined without re-encoding; each chunk lasts exactly its frames, so the
# timestamps run on without a gap, and they start at 0 as the straight
# render's do (a chunk's own sound delayed its pictures by the encoder's
# priming). The music is cut once for the whole range.
list=$parts/concat
: > "$list"
for chunk in $(cut -f1 "$parts/chunks" | sort); do
  printf "file 'part-%s.mkv'\nduration %s\n" "$chunk" \
    "$(seconds_of "$(awk -F'\t' -v c="$chunk" '$1 == c { print $4 }' "$parts/chunks")")" >> "$list"
done
joined=$parts/joined.$extension
sound=()
if [ -n "$music" ]; then
  # In samples, rounded as velmora rounds them, from the sample under the
  # range's first frame; silence past the music's end.
  rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 "$music")
  read -r skip length <<< "$(awk -v first="$first_frame" -v n="$total" -v fps="$fps" -v rate="$rate" \
    'BEGIN { printf "%d %d", int(first / fps * rate + 0.5), int(n * rate / fps + 0.5) }')"
  sound=(-i "$music" -map 1:a:0 -c:a aac -b:a 192k
    -af "atrim=start_sample=$skip,asetpts=PTS-STARTPTS,apad=whole_len=$length,atrim=end_sample=$length")
fi
ffmpeg -nostdin -v error -f concat -safe 0 -i "$list" "${sound[@]}" -map 0:v:0 -c:v copy \
  -bsf:v setts=ts=TS-STARTPTS -y "$joined" ||
  fail "ffmpeg could not join the chunks in '$parts'"
frames=$(ffprobe -v error -select_streams v:0 -count_packets -show_entries stream=nb_read_packets -of csv=p=0 "$joined")
if [ "$frames" != "$total" ]; then
  rm -f "$joined"
  fail "the joined video has $frames frames, not the range's $total; the chunks stay in '$parts'"
fi
mv -f "$joined" "$outdir/$name"
rm -rf "$parts"
wall=$(($(date +%s) - started))
echo "$me: wrote '$out': $total frames, $(short_seconds "$total") s, in $((wall / 60)):$(printf %02d $((wall % 60))) wall time"
