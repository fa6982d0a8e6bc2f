#!/usr/bin/env bash
# Installs the Debian packages Lumarel needs (only those missing), then configures and builds
# (not with --packages-only).
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  cmake ninja-build g++ pkg-config clang-format ccache
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-speech-dev qt6-declarative-dev qt6-speech-speechd-plugin qcoro-qt6-dev libgl-dev
  qt6-multimedia-dev gstreamer1.0-plugins-base gstreamer1.0-plugins-good gstreamer1.0-plugins-bad gstreamer1.0-libav
  ffmpeg pulseaudio pulseaudio-utils # pactl: the sound levels scripts read and set
  libgtest-dev libgmock-dev libbenchmark-dev
  libx11-dev libx11-xcb-dev libxcb1-dev libxcb-shape0-dev libxcb-shm0-dev libxext-dev libxtst-dev libxi-dev libxfixes-dev libatspi2.0-dev
  libglib2.0-dev
  liblz4-dev # reading the browser's session file for its open tabs
  xvfb xdotool dbus tint2 desktop-file-utils shared-mime-info openbox imagemagick x11-xserver-utils x11-utils
  at-spi2-core python3-pyatspi # the settings window driven through the accessibility bus in end-to-end tests
  appstream dpkg-dev file lintian # validating the desktop metadata, building and checking the Debian package
  ripgrep # only for comparing lumarel-search-bench with it
  zsh ruby nano xterm
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  SUDO=""
  [ "$(id -u)" -ne 0 ] && SUDO="sudo"
  $SUDO apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

if [ "${1:-}" = "--packages-only" ]; then
  exit 0
fi

BUILD_DIR=${BUILD_DIR:-build}
# ccache keyed on paths relative to /work-like roots, so fresh clones and worktrees reuse earlier builds.
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$PWD")}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DLUMAREL_BUILD_BENCH=ON
fi
cmake --build "$BUILD_DIR" --parallel "$(nproc)"
