#!/usr/bin/env bash
# The synchronisation, storage and tracking-window benchmarks on the
# district's data (40 entries per subject, courses of 30 to 35 students,
# texts of 20 to 300 characters), each against its peer where it has one,
# alternating in one run, medians and ratios.
#   scripts/bench-sync-tracking.sh [ROUNDS]   (default 15)
# Needs a build in build/ (or KV_BUILD_DIR). The data (1,000,000 tracking
# rows and their plain-SQL copy) is built once into KV_BENCH_DIR (default
# /tmp/kvapp-bench), which takes some minutes the first time.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
# The build is run as it is; --build (first argument) brings it up to date first.
if [[ ${1:-} == --build ]]; then
  shift
  cmake --build "$build" -j2 --target bench_sync bench_storage bench_tracking kvadmin >/dev/null
fi
rounds=${1:-15}

echo "== bench_sync --rounds $rounds"
"$build/bench/bench_sync" --rounds "$rounds" --kvadmin "$build/app/kvadmin"
echo
echo "== bench_storage --rounds $rounds"
"$build/bench/bench_storage" --rounds "$rounds"
echo
echo "== bench_tracking --rounds $rounds"
"$build/bench/bench_tracking" --rounds "$rounds" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
