#!/usr/bin/env bash
# The user's tour in pictures: builds the Release tree's tour program and runs the player under a
# private X server (1920x1080, a top panel and a task bar taken from its work area), driven by
# xdotool through its windows; one PNG per stop goes to docs/tour/. Stops whose window the program
# does not have yet are skipped with the reason printed.
set -euo pipefail
cd "$(dirname "$0")/.."
tree=${TW_TOUR_TREE:-build-release}
if [ ! -f "$tree/build.ninja" ]; then
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BENCH=OFF
fi
cmake --build "$tree" -j "${TW_JOBS:-$(nproc)}" --target t_tunewick_tour_test
out="$PWD/docs/tour"
mkdir -p "$out"
rm -f "$out"/*.png
TW_BUILD_DIR="$PWD/$tree" TW_TOUR_OUT="$out" "$tree/t_tunewick_tour_test" --gtest_filter='Tour.*' | grep -E '^stop |^tour finished|exit [0-9]+$'
ls "$out"
