#!/usr/bin/env bash
# Sets Velmora up on Debian 12: installs the packages it needs (only those
# missing, so running it again is cheap), configures and builds into build/.
#
#   ./setup.sh          set up and build
#   ./setup.sh demo     ... then run the demo (extra arguments go to it)
#   ./setup.sh test     ... then run every test (the reader fuzz test also
#                       under the sanitizers, in build-sanitize/; the
#                       Windows tests under Wine, in build-windows/)
#   ./setup.sh windows  ... then cross-compile the Windows build into
#                       build-windows/ (and velmora-windows.zip once
#                       velmora.exe builds)
#   ./setup.sh package  ... then make dist/velmora_VERSION_amd64.deb (and
#                       dist/velmora-VERSION-windows.zip when a Windows build
#                       left build-windows/velmora-windows.zip)
#
# VELMORA_WERROR=1 turns compiler warnings into errors (CI does this).
set -euo pipefail
cd "$(dirname "$0")"

packages=(
  build-essential cmake pkg-config git
  libsdl2-dev libsdl2-image-dev libmpg123-dev libimgui-dev
  libgl-dev libegl-dev libgl1-mesa-dri
  libgtest-dev libgmock-dev libbenchmark-dev
  ffmpeg lame sox xvfb xauth xdotool
  dpkg-dev file man-db desktop-file-utils lintian
  pulseaudio libpulse-dev
  g++-mingw-w64-x86-64-posix mingw-w64-tools wine wine64 zip
  gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-libav
  libxrandr2 libxi6 libxcursor1 libxinerama1 libxcomposite1 libxxf86vm1 libxrender1 libxfixes3
)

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
if [ "${1:-}" != windows ]; then
  cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR="$werror"
  cmake --build build -j"$(nproc)"
fi

mode="${1:-}"
if [ $# -gt 0 ]; then shift; fi

# The Windows build: cross-compiled, its tests run under Wine.
build_windows() {
  cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64.cmake \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_WERROR="$werror"
  cmake --build build-windows -j"$(nproc)"
}
case "$mode" in
  "") ;;
  demo) exec build/velmora "$@" ;;
  test)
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
    version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' build/CMakeCache.txt)
    (cd build && cpack)
    mkdir -p dist
    cp "build/package/velmora_${version}_amd64.deb" dist/
    if [ -f build-windows/velmora-windows.zip ]; then
      cp build-windows/velmora-windows.zip "dist/velmora-${version}-windows.zip"
    fi
    ls -l dist ;;
  *) echo "usage: ./setup.sh [demo [ARGS...] | test | windows | package]" >&2; exit 2 ;;
esac
