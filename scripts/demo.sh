#!/usr/bin/env bash
# Sets up a fresh machine, builds the host program and runs the demo:
# the sample project's project file and plan pictures land in out/demo/, the add-on's
# settings file "SparvikMain.cfg" in out/demo/root/userdata/.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" --target sparvik-host Sparvik24_64
build/release/app/sparvik-host demo --out out/demo "$@"
