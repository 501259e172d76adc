#!/usr/bin/env bash
# Installs the Debian packages that are missing for playing ("play") or for the tests ("test").
set -euo pipefail
play_packages=(g++ cmake ninja-build pkg-config qt6-base-dev libgl-dev libsdl2-dev
  libsdl2-mixer-dev libgtest-dev libbenchmark-dev fonts-dejavu-core)
test_packages=(xvfb xdotool imagemagick x11-utils sox appstream desktop-file-utils python3)

wanted=("${play_packages[@]}")
[ "${1:-play}" = test ] && wanted+=("${test_packages[@]}")

missing=()
for p in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
"${sudo[@]}" apt-get update
DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y --no-install-recommends "${missing[@]}"
