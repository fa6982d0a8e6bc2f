#!/usr/bin/env bash
# Runs the built test suite on a machine made busy on purpose: one CPU hog per core beside the tests, and
# twice as many tests at a time as there are cores, for several rounds; then every test program once as a
# whole, so that state one test leaves behind shows up in the next. Limit it to two cores with
#   taskset -c 0,1 scripts/stress-tests.sh
# (the hogs and the tests inherit the limit). Exits non-zero when anything failed.
#
# Environment: BUILD_DIR (default build), ROUNDS (default 3), TEST_TIMEOUT seconds per test (default 600).
set -uo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${BUILD_DIR:-build}
ROUNDS=${ROUNDS:-3}
TEST_TIMEOUT=${TEST_TIMEOUT:-600}
CORES=$(nproc)
PARALLEL=$((CORES * 2))
export QT_QPA_PLATFORM=offscreen

if [[ ! -d "$BUILD_DIR/tests" ]]; then
    echo "No tests in $BUILD_DIR: build first (see README.md)." >&2
    exit 2
fi

LOG_DIR=$(mktemp -d "${TMPDIR:-/tmp}/lumarel-stress.XXXXXX")
HOGS=()

stop_hogs() {
    for pid in "${HOGS[@]}"; do
        kill "$pid" 2>/dev/null
    done
    for pid in "${HOGS[@]}"; do
        wait "$pid" 2>/dev/null
    done
    HOGS=()
}
trap stop_hogs EXIT
trap 'stop_hogs; exit 130' INT TERM

start_hogs() {
    for ((i = 0; i < CORES; ++i)); do
        ( while :; do :; done ) &
        HOGS+=("$!")
    done
}

echo "Stress run: $CORES cores, $CORES CPU hogs, $PARALLEL tests at a time, $ROUNDS rounds; logs in $LOG_DIR"
start_hogs

failed_rounds=0
summary=()
for ((round = 1; round <= ROUNDS; ++round)); do
    log="$LOG_DIR/round-$round.log"
    start=$(date +%s)
    ctest --test-dir "$BUILD_DIR" --parallel "$PARALLEL" --timeout "$TEST_TIMEOUT" --output-on-failure \
        >"$log" 2>&1
    status=$?
    seconds=$(($(date +%s) - start))
    result=$(grep -E '^[0-9]+% tests passed' "$log" || echo "no summary")
    summary+=("round $round: $result (${seconds} s)")
    echo "round $round: $result (${seconds} s)"
    if ((status != 0)); then
        failed_rounds=$((failed_rounds + 1))
        sed -n '/The following tests FAILED/,$p' "$log"
    fi
done

# Every test program as one process: tests run one after another and share whatever they leave behind.
failed_programs=()
for program in "$BUILD_DIR"/tests/test_*; do
    [[ -x "$program" && -f "$program" ]] || continue
    name=$(basename "$program")
    log="$LOG_DIR/$name.log"
    start=$(date +%s)
    timeout "$((TEST_TIMEOUT * 10))" "$program" >"$log" 2>&1
    status=$?
    seconds=$(($(date +%s) - start))
    if ((status == 0)); then
        echo "whole $name: passed (${seconds} s)"
    else
        echo "whole $name: FAILED with status $status (${seconds} s)"
        grep -E '^\[  FAILED  \]' "$log" | sort -u
        failed_programs+=("$name")
    fi
done

stop_hogs
echo
echo "Summary ($CORES cores, $PARALLEL tests at a time beside $CORES CPU hogs):"
printf '  %s\n' "${summary[@]}"
if ((${#failed_programs[@]} == 0)); then
    echo "  every test program passed run whole"
else
    echo "  test programs failing run whole: ${failed_programs[*]}"
fi
echo "  logs: $LOG_DIR"
((failed_rounds == 0 && ${#failed_programs[@]} == 0))
