#!/bin/sh
# What a user feels of the player, measured on a virtual X server (figures, not pass or fail):
#   first    start to the first painted window (time from starting the program to the first
#            pixel of its window on the screen), with an empty playlist
#   biglist  the same with a 100,000-entry auto-saved playlist shown at start
#   playing  processor time (% of one core) and RSS / PSS while a FLAC plays with the level bars
#   idle     processor time with the window open and nothing playing
#   stopped  processor time after playback stopped (the output device closes after a few seconds)
# Each figure is the median of RUNS runs (default 5). Processor time is summed over all threads of
# the program from /proc/<pid>/task/*/schedstat.
# Usage: scripts/playermeasure.sh [build dir] [runs]
set -eu
. "$(dirname "$0")/started.sh"
build=${1:-build-release}
runs=${2:-5}
exe=$(readlink -f "$build/src/tunewick/tunewick")
[ -x "$exe" ] || { echo "no program at $exe" >&2; exit 1; }
work=$(mktemp -d /tmp/playermeasure.XXXXXX)
trap 'rm -rf "$work"' EXIT

# A small X client that starts the program and reports when its first pixel reaches the screen.
cat > "$work/firstpixel.c" <<'EOF'
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <stdio.h>
#include <stdlib.h>
#include <time.h>
#include <unistd.h>
static double now(void) { struct timespec t; clock_gettime(CLOCK_MONOTONIC, &t); return t.tv_sec * 1e3 + t.tv_nsec / 1e6; }
int main(int argc, char** argv) {
  Display* d = XOpenDisplay(NULL);
  if (!d) return 2;
  Window root = DefaultRootWindow(d);
  double start = now();
  pid_t pid = fork();
  if (pid == 0) {
    /* The program's output must not hold the caller's pipe open. */
    freopen("/dev/null", "w", stdout);
    freopen("/dev/null", "w", stderr);
    execv(argv[1], argv + 1);
    _exit(127);
  }
  /* The window is centred on a 1920 x 1080 screen: its header row is at y = 70. */
  for (;;) {
    XImage* im = XGetImage(d, root, 210, 70, 1500, 1, AllPlanes, ZPixmap);
    int lit = 0;
    for (int x = 0; im && x < 1500; x += 5) if (XGetPixel(im, x, 0) & 0xFFFFFF) ++lit;
    if (im) XDestroyImage(im);
    if (lit > 10) break;
    if (now() - start > 30000) { printf("timeout\n"); return 1; }
    usleep(1000);
  }
  printf("%.1f\n", now() - start);
  fflush(stdout);
  printf("pid %d\n", (int)pid);
  return 0;
}
EOF
cc -O2 -o "$work/firstpixel" "$work/firstpixel.c" -lX11

# Fixtures: FLACs of 60 s and of 5 s (it ends, and the player stops), and a playlist of 100,000
# entries.
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=60" -af volume=4 -ac 2 "$work/tone.flac" </dev/null
ffmpeg -loglevel error -y -f lavfi -i "sine=frequency=440:duration=5" -af volume=4 -ac 2 "$work/short.flac" </dev/null
python3 - "$work" <<'EOF'
import sys
w = sys.argv[1]
with open(w + "/big.m3u", "w", newline="") as f:
    f.write("#EXTM3U\r\n")
    for i in range(100000):
        f.write("#EXTINF:180,Track %d\r\nC:\\music\\album%d\\track%d.mp3\r\n" % (i, i // 12, i))
EOF

winpath() { printf 'C:%s' "$1" | tr / '\\'; }

# One run folder: a link to the program, settings, and the playlist asked for.
prepare() { # $1 folder, $2 settings text, $3 playlist file or empty
  rm -rf "$1"; mkdir -p "$1/tunewick_storage/settings" "$1/home"
  ln "$exe" "$1/tunewick" 2>/dev/null || cp "$exe" "$1/tunewick"
  printf '%b' "$2" > "$1/tunewick_storage/settings/prg-settings.ini"
  printf 'splash: 0\n' > "$1/tunewick_storage/settings/sys-settings.ini"
  [ -n "$3" ] && cp "$3" "$1/tunewick_storage/settings/playlist.m3u"
  true
}

cpu() { # processor time in ns of all threads of pid $1
  cat /proc/$1/task/*/schedstat 2>/dev/null | awk '{ t += $1 } END { printf "%d", t }'
}

median() { sort -n | awk '{ v[NR] = $1 } END { if (NR == 0) print "-"; else if (NR % 2) print v[(NR + 1) / 2]; else printf "%.3f\n", (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

measure() { # $1 kind
  kind=$1 dir="$work/run"
  case $kind in
    first) prepare "$dir" 'autoplay: 0\n' '' ;;
    biglist) prepare "$dir" 'autoplay: 0\nshow.list: 1\n' "$work/big.m3u" ;;
    playing|stopped) f=$work/tone.flac; [ $kind = stopped ] && f=$work/short.flac
      printf '#EXTM3U\r\n%s\r\n' "$(winpath "$f")" > "$work/one.m3u"
      prepare "$dir" 'autoplay: 1\nshow.list: 1\nmode: 0\n' "$work/one.m3u" ;;
    idle) prepare "$dir" 'autoplay: 0\n' '' ;;
  esac
  cd "$dir"
  out=$(HOME="$dir/home" XDG_STATE_HOME="$dir/home/.local/state" SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE=/dev/null "$work/firstpixel" "$dir/tunewick")
  ms=$(echo "$out" | head -1)
  pid=$(echo "$out" | sed -n 's/^pid //p')
  case $kind in
    first|biglist) echo "$ms" ;;
    playing) sleep 5; a=$(cpu $pid); sleep 20; b=$(cpu $pid)
      rss=$(awk '/VmRSS/ { print $2 }' /proc/$pid/status); pss=$(awk '/^Pss:/ { print $2 }' /proc/$pid/smaps_rollup)
      echo "$(awk -v t=$((b - a)) 'BEGIN { printf "%.3f", t / 2e8 }') $rss $pss" ;;
    idle) sleep 8; a=$(cpu $pid); sleep 30; b=$(cpu $pid); awk -v t=$((b - a)) 'BEGIN { printf "%.3f\n", t / 3e8 }' ;;
    stopped) sleep 15; a=$(cpu $pid); sleep 30; b=$(cpu $pid); awk -v t=$((b - a)) 'BEGIN { printf "%.3f\n", t / 3e8 }' ;;
  esac
  kill "$pid" 2>/dev/null; sleep 1; kill -9 "$pid" 2>/dev/null || true
  cd /
}

export DISPLAY
xvfbpid=
trap 'tw_endgroup "$xvfbpid"; rm -rf "$work"' EXIT
trap 'exit 1' INT TERM
for n in $(seq 300 399); do
  [ -e /tmp/.X11-unix/X$n ] && continue
  tw_start xvfbpid Xvfb :$n -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1
  DISPLAY=:$n
  tw_waitfor "$xvfbpid" Xvfb test -e /tmp/.X11-unix/X$n
  break
done

for kind in first biglist idle playing stopped; do
  : > "$work/$kind.txt"
  for r in $(seq "$runs"); do measure $kind >> "$work/$kind.txt"; done
done
echo "start to first painted window:        $(median < "$work/first.txt") ms (goal < 70)"
echo "100,000-entry playlist, first frame:  $(median < "$work/biglist.txt") ms (goal < 1900)"
echo "idle, window open:                    $(median < "$work/idle.txt") % of a core (goal < 0.10)"
echo "playing a FLAC with the level bars:   $(cut -d' ' -f1 "$work/playing.txt" | median) % of a core (goal < 2.4)"
echo "RSS / PSS while playing:              $(cut -d' ' -f2 "$work/playing.txt" | median) / $(cut -d' ' -f3 "$work/playing.txt" | median) KiB (goal RSS < 36 MiB)"
echo "after Stop:                           $(median < "$work/stopped.txt") % of a core (goal: the idle figure)"
