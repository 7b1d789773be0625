#!/usr/bin/env bash
# Installs what is missing, builds, runs every test, packages that build
# (dist/kvapp_VERSION_amd64.deb) and checks the package installed; then the whole suite
# once more under AddressSanitizer and UndefinedBehaviorSanitizer
# (build-asan/), then the malformed-CSV fuzzer for a fixed number of inputs
# (build-fuzz/). KV_QUICK=1 leaves out the sanitizer run and the fuzzer.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

stage() {
  local name=$1 start=$SECONDS
  shift
  echo "== $name"
  "$@"
  echo "== $name: $((SECONDS - start)) s"
}

run_tests() {
  cd "${KV_BUILD_DIR:-$root/build}"
  QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j "$(nproc)"
}

stage "dependencies" "$root/scripts/install-deps.sh"
stage "build" "$root/scripts/build.sh"
stage "tests" run_tests
# The Debian package of the build just tested (no build of its own), then
# installed, checked and removed again.
stage "package" "$root/scripts/package.sh"
stage "installed package" "$root/scripts/test-package.sh"
if [ "${KV_QUICK:-0}" != 1 ]; then
  stage "tests under ASan and UBSan" "$root/scripts/test-sanitized.sh"
  stage "fuzzer" "$root/scripts/fuzz.sh"
fi
