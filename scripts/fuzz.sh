#!/usr/bin/env bash
# Builds the settings-decoder fuzz target with clang into build-fuzz and runs it for N seconds (default 30).
# Usage: scripts/fuzz.sh [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."

SECONDS_TO_RUN=${1:-30}
BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}

if [ ! -f "$BUILD_DIR/build.ninja" ]; then
  CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DLUMAREL_BUILD_FUZZ=ON -DLUMAREL_BUILD_TESTS=OFF
fi
cmake --build "$BUILD_DIR" --target fuzz_settings_decoder --parallel "$(nproc)"

# New inputs go to a working corpus; the seed corpus in the repository stays as it is.
WORK_CORPUS="$BUILD_DIR/fuzz-corpus/settings_decoder"
ARTIFACTS="$BUILD_DIR/fuzz-artifacts/"
mkdir -p "$WORK_CORPUS" "$ARTIFACTS"
export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0}
"$BUILD_DIR/fuzz/fuzz_settings_decoder" "$WORK_CORPUS" fuzz/corpus/settings_decoder \
  -max_total_time="$SECONDS_TO_RUN" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
  -artifact_prefix="$ARTIFACTS" -print_final_stats=1
