#!/usr/bin/env bash
# on-desktop.sh [BUILD_DIR]: starts the program in a throw-away home on an X server of its own (Xvfb) and
# a session bus of its own, waits until it answers scripts, then runs lumarel-osa-bench there, so that
# its rows include `tell application "Lumarel" to ping` against the real program.
set -euo pipefail
build=$(realpath "${1:-build}")
if [[ -z "${LUMAREL_OSA_BENCH_INSIDE:-}" ]]; then
  export LUMAREL_OSA_BENCH_INSIDE=1
  exec dbus-run-session -- bash "$0" "$@"
fi

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
pids+=($!)
read -t 30 -r number <&3 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$number
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"

"$build/src/lumarel" >"$work/lumarel.log" 2>&1 &
pids+=($!)
answers() {
  [[ $("$build/src/lumarel-osascript" -e 'tell application "Lumarel" to ping' 2>/dev/null) == \
    "Lumarel is responding." ]]
}
for _ in $(seq 120); do answers && break; sleep 0.5; done
answers || { echo "the program does not answer"; cat "$work/lumarel.log"; exit 1; }
"$build/bench/lumarel-osa-bench"
