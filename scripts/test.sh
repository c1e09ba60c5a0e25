#!/usr/bin/env bash
# Installs what is missing and runs every test headless in the builds that matter:
#   build-test     AddressSanitizer and UndefinedBehaviorSanitizer: every test and seed replay, as
#                  on a machine that booted 30 seconds ago (the other trees see the real uptime);
#   build-release  the Release configuration scripts/run.sh ships: every test and seed replay, and the
#                  benchmarks (built, not run: timings under a sanitizer mean nothing). Its test
#                  programs link the test code build-test compiled (uninstrumented there) with the
#                  Release framework, so test code compiles once;
#   build-tsan     ThreadSanitizer: the tests that start threads (scripts/tsan.sh), with more than two
#                  build jobs.
# Each tree is configured once; ccache serves all three (and the tree scripts/run.sh builds, whose
# Release objects are the same). Every build runs even when an earlier one fails; the exit status
# reports whether all passed.
set -uo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh || exit 1
jobs=${TW_JOBS:-$(nproc)}
# Many tests spend their time waiting (real-time audio, other programs, the X server): two tests per
# build job keep the cores busy.
testjobs=${TW_TEST_JOBS:-$((jobs * 2))}
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
failed=()

# tree, uptime, cmake options...: configure once, build everything, run every test. A non-empty
# uptime runs the tests as on a machine that booted that many seconds ago (TW_TEST_UPTIME, read by
# tests/support), so nothing that leans on a machine that has been up for a while passes unnoticed.
suite() {
  local tree=$1 uptime=$2
  shift 2
  local start=$SECONDS
  echo "=== $tree: build"
  if { [ -f "$tree/CMakeCache.txt" ] || cmake -S . -B "$tree" -G Ninja "$@"; } &&
    cmake --build "$tree" -j "$jobs"; then
    echo "=== $tree: test"
    TW_TEST_UPTIME=$uptime ctest --test-dir "$tree" -j "$testjobs" --output-on-failure --timeout 600 ||
      failed+=("$tree tests")
  else
    failed+=("$tree build")
  fi
  echo "=== $tree: $((SECONDS - start)) s"
}

checked=${TW_TEST_BUILD:-build-test}
suite "$checked" 30 -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTW_SANITIZE=ON -DTW_BENCH=OFF
suite "${TW_RELEASE_BUILD:-build-release}" "" -DCMAKE_BUILD_TYPE=Release -DTW_BENCH=ON -DTW_TESTS_FROM="$PWD/$checked"
# The ThreadSanitizer tree compiles the whole framework a third time: on a machine of two cores or
# fewer it would double the run, so there it is left to scripts/tsan.sh (TW_TSAN=1 forces it here).
if [ "$jobs" -gt 2 ] || [ "${TW_TSAN:-}" = 1 ]; then
  start=$SECONDS
  echo "=== ThreadSanitizer"
  TW_SKIP_INSTALL=1 TW_JOBS=$jobs bash scripts/tsan.sh || failed+=("ThreadSanitizer")
  echo "=== ThreadSanitizer: $((SECONDS - start)) s"
else
  echo "=== ThreadSanitizer: skipped with $jobs build jobs (bash scripts/tsan.sh runs it)"
fi

if [ ${#failed[@]} -gt 0 ]; then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "all builds and tests passed"
