#!/bin/sh
# Processor time of the player left idle with its main window on a virtual X server: starts the
# built program under xvfb-run with the x11 video driver, waits out the start-up and its busy spell,
# then sums the on-CPU time of all its threads over the idle time (nanoseconds from schedstat).
# Usage: scripts/idlecpu.sh [build dir] [idle seconds] [settle seconds]
set -eu
build=${1:-build}
secs=${2:-30}
settle=${3:-8}
exe=$(readlink -f "$build/src/tunewick/tunewick")
[ -x "$exe" ] || { echo "no program at $exe" >&2; exit 1; }
export exe secs settle
xvfb-run -a -s '-screen 0 1920x1080x24' sh -c '
  oncpu() { cat /proc/$1/task/*/schedstat 2>/dev/null | awk "{ s += \$1 } END { printf \"%d\", s }"; }
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$exe" </dev/null >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  a=$(oncpu $pid)
  sleep "$secs"
  b=$(oncpu $pid)
  threads=$(ls /proc/$pid/task | wc -l)
  kill $pid
  wait $pid 2>/dev/null || true
  awk -v a="$a" -v b="$b" -v s="$secs" -v t="$threads" \
    "BEGIN { printf \"player idle %d s: %.1f ms of processor time, %.3f %% of a core (%d threads)\\n\", s, (b - a) / 1e6, (b - a) / 1e7 / s, t }"
'
