#!/usr/bin/env bash
# Renders KVAPP's windows on Xvfb with the demo school to PNG files, for a
# person to look at (nothing is checked): the login asking the D.N.I. and
# the date, the tracking window's two tabs with a cell being edited, a
# row's history, the catalogue's list and form and its question before
# marks go, the preview of both sheets, the first start's question and the
# login it leads to; once on a 1920x1080 screen, once on a 1024x768 one (in
# the sub-folder 1024x768).
# Usage: scripts/screenshots.sh [OUTPUT_FOLDER]   (default: build/screenshots/real-display)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
out=${1:-$build/screenshots/real-display}
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$build/tests/journeys/kv_screen_tour" "$out"
"$build/tests/journeys/kv_screen_tour" "$out/1024x768" 1024x768
echo "PNG files in $out and $out/1024x768"
