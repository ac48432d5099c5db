#!/usr/bin/env bash
# Installs every Debian package the build, the tests and the benchmarks need, and
# the further packages named as arguments (the README picture's renderer, say).
# Idempotent and quiet: packages already present are not touched.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config ccache lld
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libboost-dev
  libcgal-dev libgmp-dev libmpfr-dev
  liblua5.1-0-dev
  libbullet-dev
  libxlsxwriter-dev libzip-dev
  libpugixml-dev libmuparser-dev libexpat1-dev
  zlib1g-dev
  libgoogle-perftools-dev
  python3 python3-openpyxl
  clang-14 libclang-rt-14-dev
  librsvg2-bin
)
packages+=("$@")

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  echo "setup: installing ${missing[*]}"
  log="$(mktemp)"
  if ! { $SUDO apt-get update -qq && DEBIAN_FRONTEND=noninteractive \
         $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"; } >"$log" 2>&1; then
    cat "$log" >&2
    echo "setup: apt-get failed" >&2
    exit 1
  fi
  rm -f "$log"
fi
