#!/usr/bin/env bash
# Redraws the README's picture of a plan, docs/plan-story-0.png: the demo's ground
# floor plan, rasterised 480 pixels wide on white (rsvg-convert, librsvg2-bin).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" --target sparvik-host Sparvik24_64
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
build/release/app/sparvik-host demo --out "$out" >/dev/null
rsvg-convert -w 480 -b white "$out/plan-story-0.svg" -o docs/plan-story-0.png
echo "wrote docs/plan-story-0.png"
