#!/usr/bin/env bash
# kvadmin import/export against the sqlite3 shell on a generated KVSEGUIR CSV.
#   scripts/bench-csv.sh [--build] [ROWS] [ROUNDS] [ADD]
#   (default 200000 rows, 3 rounds; ADD more rows imported into a file of ROWS, none by default)
# Runs the build in build/ (or KV_BUILD_DIR) as it is; --build brings it up to date first.
# Needs the sqlite3 shell.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
if [[ ${1:-} == --build ]]; then
  shift
  cmake --build "$build" -j2 --target kvadmin bench_csv >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/bench/bench_csv" --kvadmin "$build/app/kvadmin" --rows "${1:-200000}" --rounds "${2:-3}" \
  --add "${3:-0}" --work "$work/run"
