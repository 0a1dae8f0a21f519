#!/usr/bin/env bash
# Sets Velmora up on Debian 12: installs the packages the command needs
# (only those missing, so running it again is cheap), configures and builds.
#
#   ./setup.sh          set up and build the demo into build/
#   ./setup.sh demo     ... then run it (extra arguments go to it)
#   ./setup.sh test     adds the test tools and the Windows tool chain, builds
#                       everything and runs every test (the reader fuzz test
#                       also under the sanitizers, in build-sanitize/; the
#                       Windows tests under Wine, in build-windows/)
#   ./setup.sh windows  MinGW-w64 and Wine: cross-compiles the Windows build
#                       into build-windows/ (and velmora-windows.zip once
#                       velmora.exe builds)
#   ./setup.sh package  the packaging tools: builds the demo and makes
#                       dist/velmora_VERSION_amd64.deb (and
#                       dist/velmora-VERSION-windows.zip when a Windows build
#                       left build-windows/velmora-windows.zip)
#
# VELMORA_WERROR=1 turns compiler warnings into errors (CI does this).
set -euo pipefail
cd "$(dirname "$0")"

mode="${1:-}"
if [ $# -gt 0 ]; then shift; fi

# Building and running the demo: compiler, CMake, the libraries it links,
# Mesa's GL driver (the software renderer where there is no GPU driver).
demo_packages=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libpng-dev libmpg123-dev libimgui-dev libpulse-dev
  libgl-dev libegl-dev libgl1-mesa-dri
)
# The Linux tests: GoogleTest and Google Benchmark; ffmpeg (recording and
# its checks), lame (test MP3s); a private Xvfb with xdotool pressing keys
# in the dialog; a private PulseAudio server; the install and package tests
# (man, cpack's dpkg-shlibdeps and file, desktop-file-validate); a FUSE
# folder whose reads and closes fail (python3-fusepy); the render farm's GNU
# parallel, with a private sshd and rsync bringing chunks back.
test_packages=(
  libgtest-dev libbenchmark-dev
  ffmpeg lame xvfb xdotool pulseaudio
  man-db dpkg-dev file desktop-file-utils python3-fusepy
  parallel openssh-server rsync
)
# The Windows build and its tests: the cross compiler, GoogleTest's sources
# for it, Wine with the X libraries it loads at run time, GStreamer for
# Wine's DirectShow, and the session's Xvfb and PulseAudio; lame and ffmpeg
# make the test music and stand behind the encoder relay; xdotool drives
# the dialog.
windows_packages=(
  build-essential cmake
  g++-mingw-w64-x86-64-posix mingw-w64-tools googletest wine wine64
  libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxxf86vm1 libxrender1 libxfixes3
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  xvfb xdotool pulseaudio lame ffmpeg
)
# The Debian package: cpack's dpkg-shlibdeps and file, and lintian to check it.
package_packages=(dpkg-dev file lintian)

case "$mode" in
  "" | demo) packages=("${demo_packages[@]}") ;;
  test) packages=("${demo_packages[@]}" "${test_packages[@]}" "${windows_packages[@]}") ;;
  windows) packages=("${windows_packages[@]}") ;;
  package) packages=("${demo_packages[@]}" "${package_packages[@]}") ;;
  *) echo "usage: ./setup.sh [demo [ARGS...] | test | windows | package]" >&2; exit 2 ;;
esac

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -q
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

werror=OFF
if [ "${VELMORA_WERROR:-0}" = "1" ]; then werror=ON; fi
# build/ serves every command: each says whether it wants the tests and
# benchmarks, so a demo or package build there never stops a later test run.
configure_linux() {
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR="$werror" \
    -DVELMORA_TESTS="$1" -DVELMORA_BENCHMARKS="$1"
}

# The Windows build: cross-compiled, its tests run under Wine.
build_windows() {
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR="$werror"
  cmake --build build-windows -j"$(nproc)"
}
case "$mode" in
  "" | demo)
    configure_linux OFF
    cmake --build build -j"$(nproc)" --target velmora velmora_layer
    if [ "$mode" = demo ]; then exec build/velmora "$@"; fi ;;
  test)
    configure_linux ON
    cmake --build build -j"$(nproc)"
    # The file readers' fuzz test again under AddressSanitizer and UBSan,
    # in a build of its own that compiles only what that test needs.
    cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=ON \
      -DVELMORA_WERROR="$werror" -DVELMORA_BENCHMARKS=OFF
    cmake --build build-sanitize -j"$(nproc)" --target reader_fuzz_test
    ctest --test-dir build-sanitize -R '^reader_fuzz_test$' --output-on-failure
    linux=0
    ctest --test-dir build --output-on-failure -j"$(nproc)" "$@" || linux=$?
    if ! command -v wine >/dev/null; then
      echo "setup.sh: wine is missing, so the Windows tests cannot run" >&2
      exit 1
    fi
    build_windows
    ctest --test-dir build-windows --output-on-failure -j"$(nproc)"
    exit "$linux" ;;
  windows)
    build_windows
    ls -l build-windows/velmora.exe build-windows/velmora-windows.zip 2>/dev/null || true ;;
  package)
    configure_linux OFF
    # What the package installs: the programs and the icons.
    cmake --build build -j"$(nproc)" --target velmora velmora_layer velmora_icons
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
    # libarchive names the files in the locale's encoding: the assets'
    # non-ASCII names need UTF-8 (a fresh system may have no locale set).
    (cd build && LC_ALL=C.UTF-8 cpack)
    mkdir -p dist
    cp "build/package/velmora_${version}_amd64.deb" dist/
    if [ -f build-windows/velmora-windows.zip ]; then
      cp build-windows/velmora-windows.zip "dist/velmora-${version}-windows.zip"
    fi
    ls -l dist ;;
esac
