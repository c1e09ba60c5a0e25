#!/bin/sh
# Processor time of the player left idle with its main window on a virtual X server: starts the
# built program under xvfb-run with the x11 video driver, waits out the start-up and its busy spell,
# then sums the on-CPU time and the number of times on the processor (schedstat's first and third
# fields) of all its threads over the idle time, and of its busiest thread alone.
# Usage: scripts/idlecpu.sh [build dir] [idle seconds] [settle seconds]
set -eu
build=${1:-build}
secs=${2:-30}
settle=${3:-8}
exe=$(readlink -f "$build/src/tunewick/tunewick")
[ -x "$exe" ] || { echo "no program at $exe" >&2; exit 1; }
export exe secs settle
xvfb-run -a -s '-screen 0 1920x1080x24' sh -c '
  sample() { for f in /proc/$1/task/*/schedstat; do echo "${f%/schedstat}" $(cat "$f" 2>/dev/null); done; }
  SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy "$exe" </dev/null >/dev/null 2>&1 &
  pid=$!
  sleep "$settle"
  sample $pid > /tmp/idlecpu.$$.a
  sleep "$secs"
  sample $pid > /tmp/idlecpu.$$.b
  kill $pid
  wait $pid 2>/dev/null || true
  awk -v s="$secs" "
    NR == FNR { t[\$1] = \$2; n[\$1] = \$4; next }
    { dt = \$2 - t[\$1]; dn = \$4 - n[\$1]; T += dt; N += dn; k++
      if (dt > bt) { bt = dt; bn = dn } }
    END {
      printf \"player idle %d s: %.1f ms of processor time, %.3f %% of a core (%d threads), %.1f wakes/s\\n\", s, T / 1e6, T / 1e7 / s, k, N / s
      if (bn > 0) printf \"busiest thread: %.3f %% of a core, %.1f wakes/s, %.0f us per wake\\n\", bt / 1e7 / s, bn / s, bt / bn / 1e3
    }" /tmp/idlecpu.$$.a /tmp/idlecpu.$$.b
  rm -f /tmp/idlecpu.$$.a /tmp/idlecpu.$$.b
'
