#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up what is missing, builds the game alone (Release, no tests, no benchmarks) in build-play/,
# and starts it. Extra arguments go to the game (--seed N).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh play
BUILD_DIR=${PLAY_BUILD_DIR:-build-play} bash tools/build.sh -DCMAKE_BUILD_TYPE=Release \
  -DQUELPY_TESTS=OFF -DQUELPY_BENCH=OFF
exec "${PLAY_BUILD_DIR:-build-play}/game/quelpy-bird-game" "$@"
