#!/bin/bash
# The demo's figures on a machine with one NVIDIA GPU and no network, from a
# copy of this working tree.
#
#   tools/gpu_check.sh fetch   here (Debian 12, with network): downloads the
#                              Debian packages the build and the program need
#                              into .gpu/ (ignored by git)
#   tools/gpu_check.sh         there, with .gpu carried along: unpacks them
#                              into .gpu/root, builds velmora into .gpu/build,
#                              runs the whole demo headless in both texture
#                              modes with VELMORA_FRAME_TIMES and prints the
#                              frame-time percentiles, then renders a beat
#                              range with --render and times ffmpeg encoding
#                              the same raw frames alone.
#
# Overrides (for a quick try on a small machine):
#   GPU_CHECK_SIZE=1920x1080  GPU_CHECK_FRAMES=1000000 (the whole demo)
#   GPU_CHECK_FROM=64 GPU_CHECK_TO=72 (render beats)
#   GPU_CHECK_FFMPEG=/path/to/ffmpeg (else the one on PATH; ffmpeg with its
#   codecs is far over what travels, so the render part needs one there)
set -euo pipefail

root_dir=$(cd "$(dirname "$0")/.." && pwd)
gpu=$root_dir/.gpu
size=${GPU_CHECK_SIZE:-1920x1080}
frames=${GPU_CHECK_FRAMES:-1000000}
from=${GPU_CHECK_FROM:-64}
to=${GPU_CHECK_TO:-72}

# Headers and link libraries of the build, and pkg-config itself.
build_packages="libsdl2-dev libsdl2-image-dev libmpg123-dev libimgui-dev libstb-dev libpulse-dev
  libgl-dev libglx-dev libegl-dev libopengl-dev libglvnd-dev libglvnd-core-dev pkgconf pkgconf-bin libpkgconf3
  libpng-dev libjpeg62-turbo-dev libtiff-dev libwebp-dev libzstd-dev liblzma-dev libdeflate-dev zlib1g-dev"
# What velmora loads at run time, as ldd lists it on Debian 12 (without libc and the compiler's own).
runtime_packages="libasound2 libasyncns0 libbsd0 libcap2 libdbus-1-3 libdecor-0-0 libdeflate0 libdrm2 libexpat1
  libffi8 libflac12 libgbm1 libgcrypt20 libgpg-error0 libjbig0 libjpeg62-turbo liblerc4 liblz4-1 liblzma5 libmd0
  libmp3lame0 libmpg123-0 libogg0 libopus0 libpng16-16 libpulse0 libsamplerate0 libsdl2-2.0-0
  libsdl2-image-2.0-0 libsndfile1 libstb0 libsystemd0 libtiff6 libvorbis0a libvorbisenc2 libwayland-client0
  libwayland-cursor0 libwayland-egl1 libwayland-server0 libwebp7 libx11-6 libx11-xcb1 libxau6 libxcb1
  libxcursor1 libxdmcp6 libxext6 libxfixes3 libxi6 libxkbcommon0 libxrandr2 libxrender1 libxss1 libzstd1 zlib1g"
# The GL dispatch libraries the NVIDIA driver plugs into (installed into / there).
gl_packages="libvulkan1 libegl1 libglvnd0 libopengl0 libgl1 libglx0 libgles2"

fetch() {
    mkdir -p "$gpu/debs" "$gpu/gl" /tmp/gpu_check_lists/partial
    local apt_options=(-oAPT::Architecture=amd64 -oAPT::Architectures=amd64 -oDir::State::Lists=/tmp/gpu_check_lists)
    apt-get "${apt_options[@]}" update >/dev/null
    # shellcheck disable=SC2086
    (cd "$gpu/debs" && apt-get "${apt_options[@]}" download $build_packages $runtime_packages)
    # shellcheck disable=SC2086
    (cd "$gpu/gl" && apt-get "${apt_options[@]}" download $gl_packages)
    du -sh "$gpu"
}

unpack() {
    local deb
    for deb in "$gpu"/debs/*.deb; do dpkg -x "$deb" "$gpu/root"; done
    # The GL dispatch goes where the driver's vendor files expect it, unless
    # this machine has one already.
    if ! ldconfig -p | grep -q 'libEGL.so.1 ' && [ "$(id -u)" = 0 ]; then
        for deb in "$gpu"/gl/*.deb; do dpkg -x "$deb" /; done
        ldconfig
    fi
    local nvidia=/usr/local/nvidia/share/glvnd/egl_vendor.d/10_nvidia.json
    if [ -f "$nvidia" ]; then export __EGL_VENDOR_LIBRARY_FILENAMES=$nvidia; fi
    export LD_LIBRARY_PATH="$gpu/root/usr/lib/x86_64-linux-gnu:$gpu/root/lib/x86_64-linux-gnu${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
    export PKG_CONFIG_SYSROOT_DIR=$gpu/root
    export PKG_CONFIG_LIBDIR=$gpu/root/usr/lib/x86_64-linux-gnu/pkgconfig:$gpu/root/usr/share/pkgconfig
}

build() {
    local launcher=()
    if command -v ccache >/dev/null; then launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache); fi
    cmake -S "$root_dir" -B "$gpu/build" -DCMAKE_BUILD_TYPE=Release -DVELMORA_BENCHMARKS=OFF -DVELMORA_TESTS=OFF \
        -DCMAKE_PREFIX_PATH="$gpu/root/usr" -DPKG_CONFIG_EXECUTABLE="$gpu/root/usr/bin/pkgconf" \
        "${launcher[@]}" >"$gpu/cmake.log" 2>&1 || { tail -30 "$gpu/cmake.log"; exit 1; }
    cmake --build "$gpu/build" -j"$(nproc)" --target velmora >"$gpu/build.log" 2>&1 ||
        { tail -30 "$gpu/build.log"; exit 1; }
}

# The whole demo (or GPU_CHECK_FRAMES frames) headless, in one texture mode.
frame_times() {
    local mode=$1 line
    line=$(cd "$work" && env ${mode:+VELMORA_TEXTURE_BINDING=$mode} SDL_VIDEODRIVER=offscreen VELMORA_FRAME_TIMES=1 \
        "$gpu/build/velmora" --resolution "$size" --windowed --frames "$frames" 2>&1 |
        tee "$work/frames-${mode:-default}.log" | grep -E '^(textures:|frame times)' | tr '\n' ' ') || true
    echo "${mode:-default} mode, $size: $line"
    grep -q '^frame times' "$work/frames-${mode:-default}.log" ||
        { echo "no frame times; the run's log ends:"; tail -20 "$work/frames-${mode:-default}.log"; }
}

seconds_since() { awk -v now="$(date +%s.%N)" -v then="$1" 'BEGIN { print now - then }'; }

render_check() {
    local ffmpeg=${GPU_CHECK_FFMPEG:-$(command -v ffmpeg || true)}
    if [ -z "$ffmpeg" ]; then
        echo "render: skipped, no ffmpeg on this machine (set GPU_CHECK_FFMPEG)"
        return
    fi
    mkdir -p "$work/ffmpeg"
    # First pass: the encoder is ffmpeg behind tees that keep its arguments,
    # the raw frames (standard input) and the raw sound (descriptor 3).
    cat >"$work/ffmpeg/ffmpeg" <<WRAPPER
#!/bin/bash
printf "%s\\0" "\$@" >"$work/encoder-arguments"
tee "$work/frames.raw" | "$ffmpeg" "\$@" 3< <(tee "$work/sound.raw" <&3)
WRAPPER
    chmod +x "$work/ffmpeg/ffmpeg"
    (cd "$work" && "$gpu/build/velmora" --render render.mp4 --resolution "$size" --from "$from" --to "$to" \
        >"$work/render-tee.log" 2>&1) || { echo "render failed; its log ends:"; tail -20 "$work/render-tee.log"; return; }
    # The timed pass: straight into ffmpeg.
    printf '#!/bin/sh\nexec "%s" "$@"\n' "$ffmpeg" >"$work/ffmpeg/ffmpeg"
    local started
    started=$(date +%s.%N)
    (cd "$work" && "$gpu/build/velmora" --render render.mp4 --resolution "$size" --from "$from" --to "$to" \
        >"$work/render.log" 2>&1) || { echo "render failed; its log ends:"; tail -20 "$work/render.log"; return; }
    local render_seconds
    render_seconds=$(seconds_since "$started")
    started=$(date +%s.%N)
    (cd "$work" && xargs -0 -a "$work/encoder-arguments" "$ffmpeg" -loglevel error <"$work/frames.raw" \
        3<"$work/sound.raw") || { echo "ffmpeg alone failed"; return; }
    local encode_seconds
    encode_seconds=$(seconds_since "$started")
    local frame_count
    frame_count=$(($(stat -c %s "$work/frames.raw") / (${size%x*} * ${size#*x} * 4)))
    grep -a 'render: wrote' "$work/render.log" || true
    printf 'render beats %s-%s at %s: %d frames, velmora --render %.2f s (%.1f fps), ffmpeg alone %.2f s (%.1f fps)\n' \
        "$from" "$to" "$size" "$frame_count" "$render_seconds" "$(awk "BEGIN { print $frame_count / $render_seconds }")" \
        "$encode_seconds" "$(awk "BEGIN { print $frame_count / $encode_seconds }")"
    rm -f "$work/frames.raw" "$work/sound.raw"
}

if [ "${1:-}" = fetch ]; then
    fetch
    exit 0
fi
unpack
build
work=$(mktemp -d /tmp/gpu_check.XXXXXX)
command -v nvidia-smi >/dev/null && nvidia-smi --query-gpu=name,driver_version --format=csv,noheader
frame_times ""
frame_times bound
render_check
