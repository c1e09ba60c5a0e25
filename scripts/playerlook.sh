#!/usr/bin/env bash
# A look at the player as a user sees and hears it: runs the program in RUNDIR under a private X
# server for SECONDS with the SDL disk driver capturing what it plays, then takes a screenshot.
#
#   scripts/playerlook.sh RUNDIR [SECONDS] [COMMAND]
#
# RUNDIR holds what the run needs: "home" (its HOME) and, beside the program, "tunewick_storage/
# settings" with prg-settings.ini, sys-settings.ini ("splash: 0" keeps the splash away) and
# playlist.m3u. The program (TUNEWICK, default build-test/src/tunewick/tunewick) is linked into
# RUNDIR, as the storage folder sits beside the program file. COMMAND runs while the player is up
# (DISPLAY is set, e.g. "xdotool mousemove 700 80 click 1"). Afterwards RUNDIR holds shot.png,
# capture.raw (float32 stereo at 48 kHz; scripts/playerhear.py tells what it holds) and out.txt.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
dir=$(cd "$1" && pwd)
secs=${2:-5}
prog=${TUNEWICK:-$root/build-test/src/tunewick/tunewick}
[ -x "$prog" ] || { echo "no program at $prog" >&2; exit 2; }
mkdir -p "$dir/home"
ln -f "$prog" "$dir/tunewick" 2>/dev/null || cp -f "$prog" "$dir/tunewick"
# A free display from the server itself.
exec 3< <(Xvfb -displayfd 1 -screen 0 1920x1080x24 -nolisten tcp 2>/dev/null & echo "pid $!")
read -r _ xpid <&3
read -r num <&3
cleanup() { kill "$xpid" 2>/dev/null; }
trap cleanup EXIT
[ -n "$num" ] || { echo "no X server" >&2; exit 2; }
cd "$dir"
rm -f capture.raw shot.png
# What the layer keeps between runs (the volume) stays in RUNDIR's home: a second run in the same
# RUNDIR starts where the first left off.
DISPLAY=:$num HOME=$dir/home XDG_STATE_HOME=$dir/home/.local/state SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=$dir/capture.raw \
  ./tunewick >out.txt 2>&1 &
pid=$!
sleep "$secs"
DISPLAY=:$num import -window root shot.png
if [ $# -ge 3 ]; then DISPLAY=:$num bash -c "$3"; fi
# SIGTERM is the program's quit request; it gets 10 s to save and close.
kill "$pid" 2>/dev/null
for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
kill -9 "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
ls -l shot.png capture.raw 2>&1
