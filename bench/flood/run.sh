#!/usr/bin/env bash
# run.sh [BUILD_DIR] [METHOD] [RATE] [SECONDS]: starts the program in a throw-away home on an X server of
# its own (Xvfb with openbox) and a session bus of its own, floods its Shortcuts interface with
# lumarel-shortcut-flood (default: ShowMiniDocks, 1000 a second for 10 s), and prints the flood's
# answers, the answer times of a Mini-Docks list call made meanwhile, the memory before and after, and
# how long Quit then takes.
set -euo pipefail
build=$(realpath "${1:-build}")
if [[ -z "${LUMAREL_FLOOD_INSIDE:-}" ]]; then
  export LUMAREL_FLOOD_INSIDE=1
  exec dbus-run-session -- bash "$0" "$@"
fi
method=${2:-ShowMiniDocks}
rate=${3:-1000}
seconds=${4:-10}

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

exec 3< <(exec Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null)
# Ended with the rest: the cleanup's wait would otherwise wait for it for ever.
pids+=($!)
read -t 30 -r number <&3 || { echo "Xvfb did not start"; exit 1; }
export DISPLAY=:$number
export HOME=$work/home XDG_CONFIG_HOME=$work/home/.config XDG_DATA_HOME=$work/home/.local/share \
  XDG_CACHE_HOME=$work/home/.cache XDG_RUNTIME_DIR=$work/run QT_QPA_PLATFORM=xcb
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_RUNTIME_DIR"
chmod 700 "$XDG_RUNTIME_DIR"
openbox >/dev/null 2>&1 &
pids+=($!)

"$build/src/lumarel" >"$work/lumarel.log" 2>&1 &
lumarel=$!
pids+=($lumarel)
owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner string:com.orlendt.lumarel 2>/dev/null | grep -q "boolean true"
}
for _ in $(seq 200); do owned && grep -q " started" "$work/lumarel.log" && break; sleep 0.1; done
owned || { echo "the program did not start"; cat "$work/lumarel.log"; exit 1; }
sleep 2
rss() { awk '/VmRSS/ { printf "%.1f MB", $2 / 1024 }' "/proc/$lumarel/status"; }
echo "RSS before the flood: $(rss)"
"$build/bench/lumarel-shortcut-flood" "$method" "$rate" "$seconds"
echo "RSS after the flood: $(rss)"

start=$(date +%s.%N)
dbus-send --session --print-reply --dest=com.orlendt.lumarel /com/orlendt/lumarel/Instance \
  com.orlendt.lumarel.Instance.Quit
for _ in $(seq 1200); do kill -0 "$lumarel" 2>/dev/null || break; sleep 0.05; done
if kill -0 "$lumarel" 2>/dev/null; then
  echo "Quit: still running after 60 s"; tail -5 "$work/lumarel.log"; xwininfo -root -tree | grep -v "has no name" | head -30; cat /proc/$lumarel/wchan; echo; gdb -p $lumarel -batch -ex "thread apply all bt 8" 2>/dev/null | grep -E "^#|^Thread" | head -60
else
  echo "Quit: ended after $(echo "$(date +%s.%N) - $start" | bc -l | xargs printf '%.2f') s"
fi
history=$(python3 -c 'import json,base64,sys; d=json.load(open(sys.argv[1])); print(len(json.loads(base64.b64decode(d.get("Lumarel.AppleScriptHistory","W10=")))))' \
  "$XDG_CONFIG_HOME/Lumarel/defaults.json" 2>/dev/null || echo "unreadable")
echo "command history entries written: $history"
