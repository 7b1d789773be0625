#!/usr/bin/env bash
# Builds the test programs with AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ (or $KV_ASAN_BUILD_DIR) and runs the whole suite there once.
# Any sanitizer report fails the test that raised it, and so the run; leak
# detection stays on (Qt's offscreen platform reports none here).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_ASAN_BUILD_DIR:-$root/build-asan}

source "$root/scripts/compiler-cache.sh"
# -O1 keeps the build short and the reports exact; no benchmarks.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
  -DKV_SANITIZE=ON -DKV_WERROR=ON -DKV_BUILD_BENCH=OFF "${launcher[@]}" >/dev/null
# Only the test programs: nothing else runs here.
cmake --build "$build" -j "$(nproc)" --target kv_all_tests

export ASAN_OPTIONS=halt_on_error=1:abort_on_error=1:detect_stack_use_after_return=1:strict_string_checks=1
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
cd "$build"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
