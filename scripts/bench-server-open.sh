#!/usr/bin/env bash
# Stations starting at once on the school server, on a throwaway cluster.
#   scripts/bench-server-open.sh [ROUNDS] [STATIONS...]
#   (default 5 rounds, 50 and 200 stations; each count one run)
# Needs a build in build/ (or KV_BUILD_DIR) and PostgreSQL 15.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
# The build is run as it is; --build (first argument) brings it up to date first.
if [[ ${1:-} == --build ]]; then
  shift
  cmake --build "$build" -j2 --target bench_server_open >/dev/null
fi
rounds=${1:-5}
shift $(($# < 1 ? $# : 1))
if [ $# -eq 0 ]; then set -- 50 200; fi
source "$root/scripts/throwaway-cluster.sh"
throwaway_cluster 250
for stations in "$@"; do
  "$build/bench/bench_server_open" --server "$KV_SERVER" --stations "$stations" --rounds "$rounds"
done
