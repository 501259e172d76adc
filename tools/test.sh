#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up what is missing, builds, and runs every test (no display or sound device needed).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh test
bash tools/build.sh "$@"
export QT_QPA_PLATFORM=offscreen SDL_AUDIODRIVER=dummy
build_dir=${BUILD_DIR:-build}
run=()
# Root writes where permissions forbid it, which the read-only-folder tests need to be stopped:
# as root the tests run without the capabilities that override file permissions, when setpriv can
# drop them and root can still read the sources and write to the build folder without them (else
# those four tests skip, saying why).
no_override=(setpriv --bounding-set -dac_override,-dac_read_search)
if [ "$(id -u)" -eq 0 ] && "${no_override[@]}" test -r "$PWD/CMakeLists.txt" -a \
    -w "$(realpath "$build_dir")" -a -w "$(realpath "$build_dir")/tests" 2>/dev/null; then
  run=("${no_override[@]}")
fi
"${run[@]}" ctest --test-dir "$build_dir" --output-on-failure --parallel "$(nproc)"
