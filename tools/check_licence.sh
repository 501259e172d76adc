#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fails naming every file of ours that does not state its licence in an SPDX line near its top.
# Files whose format allows no comment (the licence text, the Debian copyright and changelog, the
# Markdown pages and the pictures) are left out.
set -euo pipefail
cd "$(dirname "$0")/.."
missing=0
while IFS= read -r -d '' file; do
  case "$file" in
    COPYING | *.md | *.png | dist/copyright.in | dist/changelog.in) continue ;;
  esac
  if ! head -n 3 "$file" | grep -q 'SPDX-License-Identifier: '; then
    echo "no licence line: $file" >&2
    missing=1
  fi
done < <(git ls-files -z)
[ "$missing" -eq 0 ] && echo "every file states its licence"
exit "$missing"
