#!/usr/bin/env bash
# Redraws the README's pictures from the demo: docs/plan-story-0.png, the house on
# the ground floor plan (the story's drawings beside it left out of the frame: the
# picture's view box is the house's and its porch) rasterised 800 pixels wide on
# white (rsvg-convert, librsvg2-bin), and
# docs/house-3d.png, the COLLADA file seen from the south-west, turned into a
# POV-Ray scene by scripts/dae-to-pov.py and rendered headless by povray. The
# renderer is installed here only (scripts/setup.sh povray): the build and the
# tests do not need it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh povray
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build/release -j"$(nproc)" --target sparvik-host Sparvik24_64
out="$(mktemp -d)"
trap 'rm -rf "$out"' EXIT
build/release/app/sparvik-host demo --out "$out" >/dev/null
# The house stands on x 0 to 10 and y 0 to 8, its porch below it (the plan's y runs
# down the page).
sed -E '0,/<svg /s/viewBox="[^"]*" width="[^"]*" height="[^"]*"/viewBox="-4 -9 16 12.5" width="1600" height="1250"/' \
  "$out/plan-story-0.svg" >"$out/house-plan.svg"
rsvg-convert -w 800 -b white "$out/house-plan.svg" -o docs/plan-story-0.png
echo "wrote docs/plan-story-0.png"
python3 scripts/dae-to-pov.py "$out/sample.dae" "$out/house.pov"
# -D no window, -GA no messages but errors, +A0.3 antialiasing; povray reads no user settings.
HOME="$out" povray -D -GA +A0.3 +W800 +H500 +I"$out/house.pov" +O"docs/house-3d.png" 2>"$out/povray.log" ||
  { cat "$out/povray.log" >&2; exit 1; }
echo "wrote docs/house-3d.png"
