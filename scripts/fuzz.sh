#!/usr/bin/env bash
# Builds every fuzz target with clang's libFuzzer (with ASan and UBSan) and runs one of them.
# usage: scripts/fuzz.sh <unit> <name> [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
unit=$1 name=$2 secs=${3:-600}
command -v clang++ >/dev/null || { echo "clang++ is needed for fuzzing"; exit 1; }
bdir=${TW_FUZZ_BUILD:-build-fuzz}
cmake -S . -B "$bdir" -G Ninja -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_TESTS=OFF -DTW_BENCH=OFF -DTW_FUZZ=ON
cmake --build "$bdir" -j "${TW_FUZZ_JOBS:-$(nproc)}" --target "fuzz_${unit}_${name}"
mkdir -p "$bdir/corpus/${unit}/${name}"
"./$bdir/fuzz_${unit}_${name}" -max_total_time="$secs" \
  "$bdir/corpus/${unit}/${name}" "tests/fuzz/${unit}/corpus/${name}"
