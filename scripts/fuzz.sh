#!/usr/bin/env bash
# Builds the malformed-CSV fuzzer with clang (libFuzzer, AddressSanitizer,
# UndefinedBehaviorSanitizer) in its own folder and runs it for a fixed
# number of inputs from the seed corpus in tests/fuzz/corpus/csv. Fails on
# any sanitizer report, crash or broken property.
#   KV_FUZZ_RUNS       inputs to run (default 250000, about a minute)
#   KV_FUZZ_BUILD_DIR  build folder (default build-fuzz)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_FUZZ_BUILD_DIR:-$root/build-fuzz}
runs=${KV_FUZZ_RUNS:-250000}

source "$root/scripts/compiler-cache.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_COMPILER=clang++ -DKV_FUZZ=ON "${launcher[@]}" >/dev/null
cmake --build "$build" -j "$(nproc)" --target fuzz_csv_import

# New inputs go to a scratch folder, never into the seeds of the repository.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
log=$scratch/fuzz.log
export QT_QPA_PLATFORM=offscreen
# A fixed hash seed and -seed make every run try the same inputs.
export QT_HASH_SEED=0
status=0
"$build/tests/fuzz/fuzz_csv_import" -runs="$runs" -seed=1 -max_len=2048 -timeout=20 \
  -artifact_prefix="$scratch/" -print_final_stats=1 "$scratch" "$root/tests/fuzz/corpus/csv" >"$log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  tail -n 60 "$log"
  for crash in "$scratch"/crash-* "$scratch"/leak-* "$scratch"/timeout-*; do
    [ -e "$crash" ] && { echo "input that failed ($crash):"; od -c "$crash" | head -20; }
  done
  echo "fuzz: FAILED" >&2
  exit "$status"
fi
grep -E '^Done [0-9]+ runs' "$log"
grep -E 'stat::number_of_executed_units' "$log" | sed 's/.*: */fuzz: inputs fuzzed: /'
