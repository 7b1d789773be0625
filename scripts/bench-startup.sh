#!/usr/bin/env bash
# Start-up time of kvapp, from process start to the login window shown, on
# the demo school, against a bare Qt dialog with two entries (its peer),
# in alternating pairs: the medians in milliseconds and their ratio.
#   scripts/bench-startup.sh [--build] [PAIRS]   (default 21 pairs)
# Runs the build in build/ (or KV_BUILD_DIR) as it is; --build brings it up to date first.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${KV_BUILD_DIR:-$root/build}
if [[ ${1:-} == --build ]]; then
  shift
  cmake --build "$build" -j2 --target kvapp kvadmin bench_bare_dialog >/dev/null
fi
pairs=${1:-21}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$build/app/kvadmin" --dir "$work" demo >/dev/null
cd "$work"
export QT_QPA_PLATFORM=${QT_QPA_PLATFORM:-offscreen} KVAPP_STARTUP_PROBE=1
# Milliseconds from the start of the program to its end.
timed() {
  local start end
  start=$(date +%s%N)
  "$@" 2>/dev/null
  end=$(date +%s%N)
  echo $(((end - start) / 1000000))
}
ours=() peer=()
for i in $(seq "$pairs"); do
  if ((i % 2)); then
    ours+=("$(timed "$build/app/kvapp")")
    peer+=("$(timed "$build/bench/bench_bare_dialog")")
  else
    peer+=("$(timed "$build/bench/bench_bare_dialog")")
    ours+=("$(timed "$build/app/kvapp")")
  fi
done
median() { printf '%s\n' "$@" | sort -n | sed -n "$((($# + 1) / 2))p"; }
m_ours=$(median "${ours[@]}")
m_peer=$(median "${peer[@]}")
echo "start-up to the login window: kvapp median ${m_ours} ms, bare dialog median ${m_peer} ms over ${pairs} pairs;" \
  "ratio $(awk -v a="$m_ours" -v b="$m_peer" 'BEGIN { printf "%.2f", a / b }') (target <= 1.3)"
echo "kvapp: $(printf '%s\n' "${ours[@]}" | sort -n | tr '\n' ' ')"
echo "bare dialog: $(printf '%s\n' "${peer[@]}" | sort -n | tr '\n' ' ')"
