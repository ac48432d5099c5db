#!/usr/bin/env bash
# Builds the libFuzzer targets with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# and runs each one for a bounded time (FUZZ_SECONDS, default 30). Non-zero when a
# target finds a crash, a leak or undefined behaviour.
# Usage: fuzz/run.sh [build folder]   (default: build-fuzz beside fuzz/)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-30}
cxx=${FUZZ_CXX:-clang++-14}
cc=${FUZZ_CC:-clang-14}
cmake -S "$root/fuzz" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
  -DCMAKE_C_COMPILER="$cc" -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
targets=(fuzz_xml fuzz_eval fuzz_chunkstore fuzz_drawingdata fuzz_projectfile fuzz_libpart fuzz_opblock fuzz_boolean
         fuzz_plankstate fuzz_elemblocks fuzz_elemdata)
cmake --build "$build" --target "${targets[@]}"
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
for t in "${targets[@]}"; do
  corpus="$build/corpus/$t"
  mkdir -p "$corpus"
  seeds=()
  [ -d "$root/fuzz/seeds/$t" ] && seeds=("$root/fuzz/seeds/$t")
  # Inputs that once failed run again first.
  [ "$t" = fuzz_boolean ] && seeds+=("$root/fuzz/known")
  [ "$t" = fuzz_libpart ] && seeds=("$root/data/library")
  if [ "$t" = fuzz_chunkstore ] && [ ! -f "$corpus/seed" ]; then
    # Sign byte 0, then an image with one 5-byte chunk "FRS1".
    printf '\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00cAcAdEd\x00FRS1\x05\x00\x00\x00\x01\x00\x00\x00WW\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00hello\x00\x00\x00' >"$corpus/seed"
  fi
  echo "== $t for ${seconds}s"
  "$build/$t" -max_total_time="$seconds" -max_len=8192 -rss_limit_mb=2048 -timeout=10 "$corpus" "${seeds[@]}"
done
echo "fuzz: all targets ran clean"
