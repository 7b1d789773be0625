#!/usr/bin/env bash
# kvadmin import/export against the sqlite3 shell on a generated KVSEGUIR CSV.
#   scripts/bench-csv.sh [ROWS] [ROUNDS]   (default 200000 rows, 3 rounds)
# Needs a build in build/ (or KV_BUILD_DIR) and the sqlite3 shell.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
cmake --build "$build" -j2 --target kvadmin bench_csv >/dev/null
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_csv" --kvadmin "$build/app/kvadmin" --rows "${1:-200000}" --rounds "${2:-3}" --work "$work/run"
