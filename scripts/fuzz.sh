#!/usr/bin/env bash
# Builds one fuzz target with clang and libFuzzer into build-fuzz and runs it for N seconds (default 30),
# starting from its seed corpus. New inputs go to a working corpus in the build folder.
# Usage: scripts/fuzz.sh TARGET [seconds]     (targets: the names in fuzz/corpus/)
#        scripts/fuzz.sh [seconds]            (the settings decoder, as before)
set -euo pipefail
cd "$(dirname "$0")/.."

TARGET=settings_decoder
if [ $# -gt 0 ] && ! [[ "$1" =~ ^[0-9]+$ ]]; then
  TARGET=$1
  shift
fi
SECONDS_TO_RUN=${1:-30}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}

if [ ! -d "fuzz/corpus/$TARGET" ]; then
  echo "unknown fuzz target: $TARGET (one of: $(ls fuzz/corpus | tr '\n' ' '))" >&2
  exit 2
fi
if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMAREL_BUILD_FUZZ=ON -DLUMAREL_BUILD_TESTS=OFF
fi
cmake --build "$BUILD_DIR" --target "fuzz_$TARGET" --parallel "$(nproc)"

WORK_CORPUS="$BUILD_DIR/fuzz-corpus/$TARGET"
ARTIFACTS="$BUILD_DIR/fuzz-artifacts/$TARGET/"
mkdir -p "$WORK_CORPUS" "$ARTIFACTS"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$BUILD_DIR/fuzz/fuzz_$TARGET" "$WORK_CORPUS" "fuzz/corpus/$TARGET" \
  -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$ARTIFACTS" -print_final_stats=1
