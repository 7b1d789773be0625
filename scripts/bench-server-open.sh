#!/usr/bin/env bash
# Stations starting at once on the school server, on a throwaway cluster.
#   scripts/bench-server-open.sh [ROUNDS] [STATIONS...]
#   (default 5 rounds, 50 and 200 stations; each count one run)
# Needs a build in build/ (or KV_BUILD_DIR) and PostgreSQL 15.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
rounds=${1:-5}
shift $(($# < 1 ? $# : 1))
if [ $# -eq 0 ]; then set -- 50 200; fi
cmake --build "$build" -j2 --target bench_server_open >/dev/null
state=$(mktemp -d)
trap 'bash "$root/scripts/pg-cluster.sh" stop "$state" >/dev/null; rm -rf "$state"' EXIT
bash "$root/scripts/pg-cluster.sh" start "$state" 250 >/dev/null
for stations in "$@"; do
  "$build/bench/bench_server_open" --server "$(cat "$state/conninfo")" --stations "$stations" --rounds "$rounds"
done
