#!/bin/bash
# A stand-in for the helper: the script file's first word says how it behaves. It writes its pid, and
# the pid of any child it starts, next to the script file.
request=$1 result=$2 progress=$3
[ $# -eq 3 ] || exit 2
json=$(sed 's/\\\//\//g' "$request")
id=$(printf '%s\n' "$json" | sed -n 's/.*"requestID" *: *"\([^"]*\)".*/\1/p')
script=$(printf '%s\n' "$json" | sed -n 's/.*"scriptURL" *: *"file:\/\/\([^"]*\)".*/\1/p')
dir=$(dirname "$script")
mode=$(head -n 1 "$script")

write() { # atomically, as the helper does
    printf '%s' "$2" > "$1.tmp" && mv "$1.tmp" "$1"
}
# Once this shell's own output is back on what it was started with.
write "$dir/helper.pid" "$$"
result_json() {
    write "$result" "{\"requestID\":\"$1\",\"status\":\"completed\",\"sourceResultDescription\":\"$2\",\"executionDuration\":0,\"startedAt\":0,\"completedAt\":0}"
}
progress_json() {
    write "$progress" "{\"requestID\":\"$id\",\"totalSteps\":$1,\"completedSteps\":$2,\"updatedAt\":$3}"
}
wait_for() {
    while [ ! -e "$dir/$1" ]; do sleep 0.02; done
}

case $mode in
complete) result_json "$id" done ;;
wrong-id) result_json 11111111-2222-3333-4444-555555555555 done ;;
no-result) exit 3 ;;
garbage) write "$result" "nope" ;;
sleep) sleep 300 ;;
trap-term)
    exec python3 -c '
import signal, sys, time
folder = sys.argv[1]
signal.signal(signal.SIGTERM, lambda *_: open(folder + "/term", "w").close())
open(folder + "/ready", "w").close()
while True:
    time.sleep(1)
' "$dir" ;;
fork-child)
    (trap '' TERM; exec sleep 300) &
    echo $! > "$dir/child.pid"
    sleep 300 ;;
leave-child)
    (trap '' TERM; exec sleep 300) &
    echo $! > "$dir/child.pid"
    wait_for go
    result_json "$id" done ;;
large)
    result_json "$id" "$(head -c 20000000 /dev/zero | tr '\0' x)" ;;
huge) truncate -s 300M "$result" ;;
progress)
    progress_json 10 1 100
    touch "$dir/p1"; wait_for go2
    progress_json 10 2 100
    touch "$dir/p2"; wait_for go3
    progress_json 10 3 101.5
    touch "$dir/p3"; wait_for finish
    result_json "$id" done ;;
esac
