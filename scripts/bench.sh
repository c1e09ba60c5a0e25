#!/usr/bin/env bash
# Builds the Release tree with the benchmarks, runs every benchmark and prints one table: each
# measure against its peer in the same run, the ratio (ours / peer, time per iteration, median of
# the runs) and its goal; then the player's user-level figures (scripts/playermeasure.sh).
# Timings are figures, not pass or fail: run on a quiet machine.
# Usage: scripts/bench.sh [filter]   (filter: a part of the benchmark program's name, e.g. wendimg)
# TW_BENCH_ARGS passes options to every benchmark program; TW_PLAYER_RUNS sets the player's runs
# (default 3, 0 skips them); TW_PEER_RUNS the side-by-side runs against Audacious (bench/peers,
# default 3, 0 skips them; only when Audacious and PulseAudio are installed).
set -uo pipefail
cd "$(dirname "$0")/.."
[ -n "${TW_SKIP_INSTALL:-}" ] || bash scripts/install-deps.sh || exit 1
tree=${TW_RELEASE_BUILD:-build-release}
jobs=${TW_JOBS:-$(nproc)}
filter=${1:-}
# A tree made earlier without the benchmarks (the Release tree of the start command) gets them turned on.
if [ ! -f "$tree/CMakeCache.txt" ]; then
  cmake -S . -B "$tree" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTW_BENCH=ON || exit 1
elif ! grep -q '^TW_BENCH:BOOL=ON$' "$tree/CMakeCache.txt"; then
  cmake -S . -B "$tree" -DTW_BENCH=ON || exit 1
fi
cmake --build "$tree" -j "$jobs" || exit 1
export SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy
out=$(mktemp -d /tmp/bench.XXXXXX)
trap 'rm -rf "$out"' EXIT

table="$out/table.txt"
: > "$table"
for b in "$tree"/b_*; do
  [ -f "$b" ] && [ -x "$b" ] || continue  # the programs, not the storage folders they leave
  name=$(basename "$b")
  case "$name" in *"$filter"*) ;; *) continue ;; esac
  echo "=== $name" >&2
  # shellcheck disable=SC2086
  if ! "$b" ${TW_BENCH_ARGS:-} > "$out/$name.txt" 2> "$out/$name.err"; then
    echo "$name: failed (see its output below)" >&2
    tail -5 "$out/$name.err" >&2
  fi
  # The ratio lines the benchmark programs print after their table.
  awk -v prog="${name#b_}" '
    /^Ratios/ { on = 1; next }
    on && / vs / {
      line = $0; sub(/^ +/, "", line)
      split(line, parts, / +vs +/); ours = parts[1]; rest = parts[2]
      if (rest ~ /\(not run\)/) { peer = rest; sub(/ +\(not run\).*/, "", peer); printf "%s\t%s\t%s\t-\tnot run\t-\n", prog, ours, peer; next }
      match(rest, / +[0-9.]+x/); peer = substr(rest, 1, RSTART - 1); ratio = substr(rest, RSTART, RLENGTH); gsub(/ /, "", ratio)
      goal = "-"; met = "-"; r = ratio + 0
      if (rest ~ /goal at most/) { g = rest; sub(/.*goal at most /, "", g); sub(/x\).*/, "", g); goal = "<= " g "x"; met = (r <= g + 0) ? "met" : "missed" }
      else if (rest ~ /goal at least/) { g = rest; sub(/.*goal at least /, "", g); sub(/\).*/, "", g); goal = ">= " g " bandwidth"; met = (1 / r >= g + 0) ? "met" : "missed" }
      printf "%s\t%s\t%s\t%s\t%s\t%s\n", prog, ours, peer, ratio, goal, met
    }' "$out/$name.txt" >> "$table"
done

printf '\n%-22s %-46s %-40s %9s  %-22s %s\n' "program" "measure" "peer" "ratio" "goal" ""
printf '%s\n' "$(printf '%.0s-' $(seq 1 150))"
while IFS=$'\t' read -r prog ours peer ratio goal met; do
  printf '%-22s %-46s %-40s %9s  %-22s %s\n' "$prog" "$ours" "$peer" "$ratio" "$goal" "$met"
done < "$table"

runs=${TW_PLAYER_RUNS:-3}
if [ "$runs" != 0 ] && [ -z "$filter" ]; then
  echo
  echo "The player, user-level (median of $runs runs on a virtual X server):"
  sh scripts/playermeasure.sh "$tree" "$runs"
fi

peerruns=${TW_PEER_RUNS:-3}
if [ "$peerruns" != 0 ] && [ -z "$filter" ]; then
  echo
  if command -v audacious >/dev/null && command -v pulseaudio >/dev/null && command -v pactl >/dev/null &&
    command -v Xvfb >/dev/null && command -v dbus-daemon >/dev/null; then
    echo "Side by side with Audacious (bench/peers, $peerruns runs alternating, medians):"
    peers=bench/peers
    bash $peers/env.sh >/dev/null && bash $peers/mkfixtures.sh >/dev/null &&
      bash $peers/mktemplate-audacious.sh >/dev/null &&
      python3 $peers/sidebyside.py "$tree/src/tunewick/tunewick" "$peerruns" | grep '^|'
    bash $peers/stop-env.sh
  else
    echo "Side by side with Audacious: skipped, Audacious and PulseAudio are not installed" \
      "(apt-get install audacious pulseaudio pulseaudio-utils dbus-x11; see bench/peers/README.md)."
  fi
fi
