#!/usr/bin/env bash
# Runs a screen-reader check against KVAPP as a screen reader would see it:
# a private D-Bus session with the accessibility bus, an X server of its
# own, the demo school in a fresh folder, and the program with the
# toolkit's accessibility bridge on.
#
#   reader_session.sh KVAPP KVADMIN CHECK.py [ARGS...]
#
# CHECK.py runs with KV_KVAPP, KV_KVADMIN, KV_DATA (the demo school) and
# DISPLAY set; it starts the program itself. KV_JOURNEY_KVAPP, when set,
# replaces KVAPP (another build of the program, as for the journeys).
set -euo pipefail

if [ -z "${KV_READER_SESSION:-}" ]; then
  exec env KV_READER_SESSION=1 dbus-run-session -- bash "$0" "$@"
fi

kvapp=${KV_JOURNEY_KVAPP:-$1}
kvadmin=$2
check=$3
shift 3

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do
    kill "$pid" 2>/dev/null || true
  done
  rm -rf "$work"
}
trap cleanup EXIT

/usr/libexec/at-spi-bus-launcher --launch-immediately >"$work/bus.log" 2>&1 &
pids+=($!)

# Xvfb writes its display number once it accepts clients.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
  [ -s "$work/display" ] && break
  sleep 0.1
done
if [ ! -s "$work/display" ]; then
  echo "Xvfb did not start" >&2
  cat "$work/xvfb.log" >&2
  exit 1
fi

mkdir -p "$work/data" "$work/runtime"
chmod 700 "$work/runtime"
"$kvadmin" --dir "$work/data" demo >/dev/null

export DISPLAY=":$(head -n1 "$work/display")"
export XDG_RUNTIME_DIR="$work/runtime"
export QT_QPA_PLATFORM=xcb
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1
export NO_AT_BRIDGE=0
export KV_KVAPP=$kvapp KV_KVADMIN=$kvadmin KV_DATA="$work/data"
unset QT_SCALE_FACTOR QT_SCREEN_SCALE_FACTORS
# pyatspi is Debian's: its own interpreter, whatever python3 comes first on PATH;
# nothing compiled is left in the source tree.
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 "$check" "$@"
