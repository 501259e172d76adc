#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Sets up what is missing and makes the Debian package in build-deb/ (a Release build of the game
# alone, installed under /usr): build-deb/quelpy-bird-game_<version>_<arch>.deb. Extra arguments
# go to CMake (-DQUELPY_APP_ID=org.example.Game, for one).
set -euo pipefail
cd "$(dirname "$0")/.."
bash tools/setup.sh package
build_dir=${PACKAGE_BUILD_DIR:-build-deb}
# Debian's compiler and linker flags with all of its hardening. CMake reads no CPPFLAGS, so they go
# in front of the compiler flags; given on every configure, they also replace those of an earlier
# one.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cppflags=$(dpkg-buildflags --get CPPFLAGS)
cflags=$(dpkg-buildflags --get CFLAGS)
cxxflags=$(dpkg-buildflags --get CXXFLAGS)
ldflags=$(dpkg-buildflags --get LDFLAGS)
BUILD_DIR=$build_dir bash tools/build.sh -DCMAKE_BUILD_TYPE=Release -DQUELPY_TESTS=OFF \
  -DQUELPY_BENCH=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  "-DCMAKE_C_FLAGS=$cppflags $cflags" "-DCMAKE_CXX_FLAGS=$cppflags $cxxflags" \
  "-DCMAKE_EXE_LINKER_FLAGS=$ldflags" "-DCMAKE_SHARED_LINKER_FLAGS=$ldflags" "$@"
(cd "$build_dir" && cpack -G DEB)
ls "$build_dir"/quelpy-bird-game_*.deb
