#!/usr/bin/env bash
# Stations working on the school server at once, on a throwaway cluster.
#   scripts/bench-server-load.sh [SECONDS] [SCHOOLS] [STATIONS...]
#   (default 60 s, 100 schools, 50 and 200 stations; each count one run)
# KV_LOAD_PAUSE_MS: a station's pause between actions, about as long as a
# teacher takes (default 1000); 0 makes the stations work flat out, which
# shows what the server can take rather than what a teacher waits.
# Needs a build in build/ (or KV_BUILD_DIR) and PostgreSQL 15.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
# The build is run as it is; --build (first argument) brings it up to date first.
if [[ ${1:-} == --build ]]; then
  shift
  cmake --build "$build" -j2 --target bench_server_load >/dev/null
fi
seconds=${1:-60}
schools=${2:-100}
shift $(($# < 2 ? $# : 2))
if [ $# -eq 0 ]; then set -- 50 200; fi
source "$root/scripts/throwaway-cluster.sh"
throwaway_cluster 250
for stations in "$@"; do
  "$build/bench/bench_server_load" --server "$KV_SERVER" --stations "$stations" \
    --seconds "$seconds" --schools "$schools" --pause "${KV_LOAD_PAUSE_MS:-1000}"
done
