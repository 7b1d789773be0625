#!/usr/bin/env bash
# The tracking file in a folder and on the school server side by side, with
# psql's \copy as the peer of batch insert, on a throwaway cluster.
#   scripts/bench-server-storage.sh [ROWS] [ROUNDS]   (default 100000 rows, 3 rounds)
# Needs a build in build/ (or KV_BUILD_DIR) and PostgreSQL 15 with psql.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
# The build is run as it is; --build (first argument) brings it up to date first.
if [[ ${1:-} == --build ]]; then
  shift
  cmake --build "$build" -j2 --target bench_server_storage >/dev/null
fi
source "$root/scripts/throwaway-cluster.sh"
throwaway_cluster
"$build/bench/bench_server_storage" --server "$KV_SERVER" --rows "${1:-100000}" --rounds "${2:-3}" \
  --work "$KV_CLUSTER_DIR/work"
