#!/usr/bin/env bash
# The history's cost in a folder and on the school server (a throwaway
# cluster): a mark with and without its entries, a row's history among many.
#   scripts/bench-history.sh [--build] [ROUNDS] [ENTRIES]   (default 15 rounds, 1,000,000 entries)
# Needs a build in build/ (or KV_BUILD_DIR) and PostgreSQL 15.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
# The build is run as it is; --build (first argument) brings it up to date first.
if [[ ${1:-} == --build ]]; then
  shift
  cmake --build "$build" -j2 --target bench_history >/dev/null
fi
rounds=${1:-15}
entries=${2:-1000000}
"$build/bench/bench_history" "$rounds" "$entries"
source "$root/scripts/throwaway-cluster.sh"
throwaway_cluster
"$build/bench/bench_history" --server "$KV_SERVER" "$rounds" "$entries"
