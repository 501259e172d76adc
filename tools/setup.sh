#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages that are missing: "play" what building and running the game needs,
# "test" that and what the tests, the benchmarks and .ci/run need, "package" that and what
# cpack -G DEB needs. Without root or sudo it says what to run instead.
set -euo pipefail
play_packages=(g++ cmake ninja-build pkg-config qt6-base-dev qt6-qpa-plugins libgl-dev libsdl2-dev
  libsdl2-mixer-dev fonts-dejavu-core)
package_packages=(dpkg-dev file)
test_packages=("${package_packages[@]}" libgtest-dev libbenchmark-dev clang clang-format
  libclang-rt-14-dev xvfb xdotool imagemagick x11-utils sox appstream desktop-file-utils lintian
  man-db python3 weston qt6-wayland xwayland stress-ng)
# The assets tests' second opinion on loudness (ffmpeg); bench_audible's sound server, its client
# library and its X input; bench_window's minimal X client (Xlib, MIT-SHM).
test_packages+=(ffmpeg pulseaudio libpulse-dev libx11-dev libxext-dev libxtst-dev)

wanted=("${play_packages[@]}")
case "${1:-play}" in
  play) ;;
  test) wanted+=("${test_packages[@]}") ;;
  package) wanted+=("${package_packages[@]}") ;;
  *) echo "usage: $0 [play|test|package]" >&2; exit 2 ;;
esac

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

install_line="apt-get update && apt-get install -y --no-install-recommends ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null 2>&1; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Ask someone with root to run, as root:" >&2
    echo "  $install_line" >&2
    echo "then run this command again." >&2
    exit 1
  fi
  sudo=(sudo)
fi
echo "Installing: ${missing[*]}"
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
