#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Formats our C++ sources with the .clang-format at the root; with --check, changes nothing and
# fails naming every file that differs from it (what CI runs).
set -euo pipefail
cd "$(dirname "$0")/.."
command -v clang-format >/dev/null 2>&1 || { echo "clang-format is missing (tools/setup.sh test installs it)" >&2; exit 1; }
mapfile -d '' sources < <(git ls-files -z -- '*.cpp' '*.h')
case "${1:-}" in
  --check) clang-format --dry-run --Werror "${sources[@]}" ;;
  "") clang-format -i "${sources[@]}" ;;
  *) echo "usage: $0 [--check]" >&2; exit 2 ;;
esac
