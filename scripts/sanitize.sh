#!/usr/bin/env bash
# Builds the whole suite with GCC's AddressSanitizer and UndefinedBehaviorSanitizer into build-asan and runs
# it. Any report fails the test it came from. Findings inside Qt, GStreamer and other system libraries are
# suppressed by the files in scripts/sanitizers/, each entry with its reason; nothing of ours is.
# Usage: scripts/sanitize.sh [ctest arguments...]
#   JOBS: build jobs (3 by default); CTEST_JOBS: tests run at once (2 by default); SANITIZE_BUILD_DIR=build-asan
set -euo pipefail
cd "$(dirname "$0")/.."

BUILD_DIR=${SANITIZE_BUILD_DIR:-build-asan}
JOBS=${JOBS:-3}
# Sanitized tests are heavy: fewer at once than build jobs keeps timing-sensitive tests from starving.
CTEST_JOBS=${CTEST_JOBS:-2}
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  launcher=()
  if command -v ccache > /dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" \
    -DCMAKE_CXX_FLAGS="-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined" \
    -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=address,undefined -DLUMAREL_BUILD_BENCH=OFF
fi
cmake --build "$BUILD_DIR" --parallel "$JOBS"

SUPPRESSIONS="$PWD/scripts/sanitizers"
# Leaks are left out: Qt and GStreamer keep process-wide objects until exit, and ownership is not what this
# run looks for.
# abort_on_error: a process stopped by a report (or a crash signal ASan takes first) ends by a signal, as a
# crash does without ASan, so that tests of the program's own crash handling see a crash.
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:suppressions=$SUPPRESSIONS/asan.supp"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1:suppressions=$SUPPRESSIONS/ubsan.supp"
export QT_QPA_PLATFORM=offscreen
# AddressSanitizer makes every frame several times larger: the deepest item nesting a settings file may
# hold (512 levels) needs more than the default 8 MiB of stack then.
ulimit -s 65536 2> /dev/null || true
ctest --test-dir "$BUILD_DIR" --parallel "$CTEST_JOBS" --timeout 900 --output-on-failure "$@"
