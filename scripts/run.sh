#!/usr/bin/env bash
# Sets up and builds, then starts Lumarel.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
exec "${BUILD_DIR:-build}/src/lumarel" "$@"
