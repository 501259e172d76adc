#!/usr/bin/env bash
# Sets up what is missing, builds, and starts the game. Extra arguments go to the game (--seed N).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh play
bash tools/build.sh
exec "${BUILD_DIR:-build}/game/quelpy-bird-game" "$@"
