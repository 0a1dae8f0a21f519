#!/usr/bin/env bash
# tools/render_farm.sh against the straight render, by ffmpeg's framemd5:
# beats 0 to 24 in four lossless chunks on two local job slots, stopped once
# its job log shows a finished chunk and run again (no finished chunk is
# rendered twice); beats 4 to 6 in two chunks through ssh to an sshd the
# test starts on a port of its own; and the refusals that must leave no video.
#   render_farm_test.sh BUILD_DIR SOURCE_DIR
set -euo pipefail
build=$1
source=$2
scratch=$(mktemp -d /tmp/velmora_render_farm_test.XXXXXX)
sshd_pid=""
farm_pid=""
cleanup() {
  [ -z "$farm_pid" ] || kill "$farm_pid" 2> /dev/null || true
  [ -z "$sshd_pid" ] || kill "$sshd_pid" 2> /dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }
farm=$source/tools/render_farm.sh
export SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy
range=(--resolution 160x90 --fps 20 --lossless)
cd "$scratch"

# The pictures' checksums, one line a frame, without the timestamps (which
# are compared apart).
hashes() { ffmpeg -v error -i "$1" -map 0:v -f framemd5 - | grep -v '^#' | awk -F', *' '{ print $6 }'; }
stream_seconds() {
  ffprobe -v error -select_streams "$2" -show_entries packet=pts_time,duration_time -of csv=p=0 "$1" |
    awk -F, '{ end = $1 + $2 } END { printf "%.3f", end }'
}

# A velmora that notes each chunk it renders.
mkdir bin
cat > bin/velmora << SHIM
#!/bin/bash
[ "\$1" != --render ] || echo "\$*" >> "$scratch/renders"
exec "$build/velmora" "\$@"
SHIM
chmod +x bin/velmora
# Beside it, the note that leads to the build's assets, as beside the build's program.
cp "$build/velmora-source-tree.txt" bin/
export VELMORA=$scratch/bin/velmora

expect_refusal() {
  local expected=$1 status=0
  shift
  bash "$farm" refused.mkv "${range[@]}" "$@" > refusal.log 2>&1 || status=$?
  [ "$status" -ne 0 ] || fail "render_farm.sh $* was not refused"
  grep -qF -- "$expected" refusal.log || { cat refusal.log; fail "render_farm.sh $* does not say '$expected'"; }
  [ ! -e refused.mkv ] || fail "render_farm.sh $* left a video behind"
}
expect_refusal "--from 400 is outside the demo" --from 400 --to 401
expect_refusal "--chunks needs a count of at least 1" --chunks 0
# A chunk whose video is short of its frames is named and not joined.
cat > bin/short << SHIM
#!/bin/bash
exec "$build/velmora" "\$@" --frames 3
SHIM
chmod +x bin/short
VELMORA=$scratch/bin/short expect_refusal "its frame count was wrong" --from 0 --to 0.5 --chunks 1

"$build/velmora" --render straight.mkv "${range[@]}" --from 0 --to 24 > straight.log 2>&1 ||
  { cat straight.log; fail "the straight render failed"; }
hashes straight.mkv > straight.md5
[ "$(wc -l < straight.md5)" -eq 297 ] || fail "the straight render has $(wc -l < straight.md5) frames, not 297"

# Stopped once a chunk is done, then run again.
bash "$farm" farm.mkv "${range[@]}" --from 0 --to 24 --chunks 4 --jobs 2 > first.log 2>&1 &
farm_pid=$!
until awk -F'\t' 'NR > 1 && $7 == 0 { found = 1 } END { exit !found }' farm.mkv.parts/joblog 2> /dev/null; do
  kill -0 "$farm_pid" 2> /dev/null || { cat first.log; fail "the farm ended before a chunk was done"; }
  sleep 0.2
done
kill -TERM "$farm_pid"
status=0
wait "$farm_pid" || status=$?
farm_pid=""
[ "$status" -eq 143 ] || { cat first.log; fail "the stopped farm exited with $status, not 143"; }
[ ! -e farm.mkv ] || fail "a stopped farm left farm.mkv"
done_before=$(cd farm.mkv.parts && ls part-*.mkv)
[ -n "$done_before" ] || fail "no chunk kept after the stop"
bash "$farm" farm.mkv "${range[@]}" --from 0 --to 24 --chunks 4 --jobs 2 > second.log 2>&1 ||
  { cat first.log second.log; fail "the second run failed"; }
for chunk in $done_before; do
  [ "$(grep -c -- "--render [^ ]*\.part-${chunk//[^0-9]/}-" renders)" -eq 1 ] ||
    { cat renders; fail "$chunk was rendered again after the stop"; }
done
[ "$(wc -l < renders)" -ge 4 ] || fail "fewer than four chunk renders: $(cat renders)"
hashes farm.mkv | diff straight.md5 - > /dev/null || fail "the farm's frames differ from the straight render's"
diff <(ffmpeg -v error -i straight.mkv -map 0:v -f framemd5 - | grep -v '^#') \
  <(ffmpeg -v error -i farm.mkv -map 0:v -f framemd5 - | grep -v '^#') > /dev/null ||
  fail "the farm's frame timestamps differ from the straight render's"
sound=$(stream_seconds farm.mkv a:0)
awk -v s="$sound" 'BEGIN { exit !(s > 14.80 && s < 14.90) }' || fail "the farm's sound lasts $sound s, not 14.85 s"
[ ! -e farm.mkv.parts ] || fail "the chunks were left after the join"

# Through ssh: an sshd of the test's own, with its own keys, on a free port.
ssh-keygen -q -t ed25519 -N '' -f host_key
ssh-keygen -q -t ed25519 -N '' -f user_key
cp user_key.pub authorized_keys
mkdir -p /run/sshd
for try in 1 2 3 4 5; do
  port=$((20000 + RANDOM % 30000))
  cat > sshd_config << CONFIG
Port $port
ListenAddress 127.0.0.1
HostKey $scratch/host_key
AuthorizedKeysFile $scratch/authorized_keys
PidFile $scratch/sshd.pid
PasswordAuthentication no
KbdInteractiveAuthentication no
PermitRootLogin prohibit-password
UsePAM no
StrictModes no
CONFIG
  if /usr/sbin/sshd -f "$scratch/sshd_config" -E "$scratch/sshd.log"; then break; fi
done
# The daemon writes its pid once it has left the starting process.
for wait in $(seq 50); do [ -s sshd.pid ] && break; sleep 0.1; done
sshd_pid=$(cat sshd.pid)
cat > ssh_config << CONFIG
Host farmhost closedhost
  HostName 127.0.0.1
  IdentityFile $scratch/user_key
  IdentitiesOnly yes
  BatchMode yes
  StrictHostKeyChecking no
  UserKnownHostsFile $scratch/known_hosts
  LogLevel ERROR
Host farmhost
  Port $port
Host closedhost
  Port 1
CONFIG
export PARALLEL_SSH="ssh -F $scratch/ssh_config"
export VELMORA_REMOTE=$build/velmora
expect_refusal "cannot render on closedhost" --from 4 --to 6 --sshlogin farmhost,closedhost
bash "$farm" remote.mkv "${range[@]}" --from 4 --to 6 --chunks 2 --jobs 2 --sshlogin farmhost > remote.log 2>&1 ||
  { cat remote.log sshd.log; fail "the run through ssh failed"; }
grep -q "Accepted publickey" sshd.log || fail "the chunks did not go through the test's sshd"
# Frames 50 to 74 of the straight render.
hashes remote.mkv | diff <(sed -n 51,75p straight.md5) - > /dev/null || fail "the frames rendered over ssh differ"
# Its sound is the straight render's from 2.5 s: their sum stands well
# above their difference (a shift of a hundredth of a second leaves none).
rate=$(ffprobe -v error -select_streams a:0 -show_entries stream=sample_rate -of csv=p=0 straight.mkv)
levels=$(ffmpeg -nostats -i remote.mkv -i straight.mkv -filter_complex \
  "[1:a]atrim=start_sample=$((rate * 5 / 2)),asetpts=PTS-STARTPTS[b];[0:a][b]amerge,pan=stereo|c0=c0+c1+c2+c3|c1=c0+c1-c2-c3,\
astats=measure_overall=none:measure_perchannel=RMS_level" -f null - 2>&1 | awk '/RMS level/ { print $NF }')
awk '{ level[NR] = $1 } END { exit !(NR == 2 && level[1] - level[2] > 10) }' <<< "$levels" ||
  fail "the sound over ssh is not the music from 2.5 s (sum and difference: $(echo $levels))"
echo "render farm test passed"
