#!/usr/bin/env bash
# Builds the libraries and every test that starts threads with ThreadSanitizer and runs those tests
# headless. Usage: scripts/tsan.sh [ctest arguments...]
set -euo pipefail
cd "$(dirname "$0")/.."
[ -n "${TW_SKIP_INSTALL:-}" ] || bash scripts/install-deps.sh
jobs=${TW_JOBS:-$(nproc)}
build=${TW_TSAN_BUILD:-build-tsan}
[ -f "$build/CMakeCache.txt" ] ||
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_TSAN=ON -DTW_BENCH=OFF
cmake --build "$build" -j "$jobs" --target threaded_tests
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
ctest --test-dir "$build" -L threaded -j "$jobs" --output-on-failure --timeout 600 "$@"
