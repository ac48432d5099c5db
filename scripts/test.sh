#!/usr/bin/env bash
# Sets up a fresh machine, builds everything and runs every test.
#   scripts/test.sh [build-type]     build-type: Debug (default), Release or Sanitize
set -euo pipefail
cd "$(dirname "$0")/.."
type="${1:-Debug}"
scripts/setup.sh
# Let ccache share results between clones in other folders (CI builds a fresh clone).
export CCACHE_BASEDIR="$PWD" CCACHE_NOHASHDIR=true
build="build/${type,,}"
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE="$type" >/dev/null
cmake --build "$build" -j"$(nproc)"
ctest --test-dir "$build" -j"$(nproc)" --output-on-failure
