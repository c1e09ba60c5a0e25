#!/usr/bin/env bash
# The player at every scale on small and large screens, with and without panels: for each screen
# (1920x1080, 1366x768, 1280x720) and each work area (the whole screen, or the screen less a 27-pixel
# top bar and a 48-pixel task bar, published on the root window as a window manager publishes the
# panels' struts) the program starts once at each scale (Normal, 125 %, 150 %, 175 %, 200 %) on a
# private X server. Each run's window rectangle (xwininfo) is checked against the work area, and a
# screenshot is taken; all of them go on one contact sheet.
#
#   scripts/playerscales.sh [OUTDIR]
#
# OUTDIR (default build-test/testdata/playerscales) receives one PNG per run, sheet.png and
# table.txt (one row a run: screen, work area, scale, the window's rectangle, "fits" or "OFF").
# The program is TUNEWICK (default build-test/src/tunewick/tunewick). Exit status 1 when a window
# left its work area.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-$root/build-test/testdata/playerscales}
prog=${TUNEWICK:-$root/build-test/src/tunewick/tunewick}
[ -x "$prog" ] || { echo "no program at $prog" >&2; exit 2; }
for t in Xvfb xprop xwininfo xdotool import convert montage; do
  command -v "$t" >/dev/null || { echo "$t is needed (scripts/install-deps.sh)" >&2; exit 2; }
done
mkdir -p "$out"
out=$(cd "$out" && pwd)
work=$(mktemp -d)
xpid=
cleanup() {
  [ -n "$xpid" ] && kill "$xpid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT
: >"$out/table.txt"
labels=()
bad=0
# scalemode setting and its name
scales="3:100 4:125 5:150 6:175 7:200"
for screen in 1920x1080 1366x768 1280x720; do
  sw=${screen%x*} sh=${screen#*x}
  for panels in none panels; do
    exec 3< <(Xvfb -displayfd 1 -screen 0 "${screen}x24" -nolisten tcp -noreset 2>/dev/null & echo "pid $!")
    read -r _ xpid <&3
    read -r num <&3
    [ -n "$num" ] || { echo "no X server" >&2; exit 2; }
    export DISPLAY=:$num
    if [ "$panels" = panels ]; then
      wx=0 wy=27 ww=$sw wh=$((sh - 27 - 48))
      xprop -root -f _NET_WORKAREA 32c -set _NET_WORKAREA "$wx, $wy, $ww, $wh"
    else
      wx=0 wy=0 ww=$sw wh=$sh
    fi
    for s in $scales; do
      mode=${s%:*} pct=${s#*:}
      run=$work/run
      rm -rf "$run"
      mkdir -p "$run/home/Music" "$run/tunewick_storage/settings"
      printf 'splash: 0\nhint: 0\nscalemode: %s\n' "$mode" >"$run/tunewick_storage/settings/sys-settings.ini"
      printf 'autoplay: 0\n' >"$run/tunewick_storage/settings/prg-settings.ini"
      ln -f "$prog" "$run/tunewick" 2>/dev/null || cp -f "$prog" "$run/tunewick"
      (cd "$run" && HOME=$run/home XDG_STATE_HOME=$run/home/.local/state SDL_VIDEODRIVER=x11 SDL_AUDIODRIVER=dummy \
        exec ./tunewick >out.txt 2>&1) &
      pid=$!
      id=
      for _ in $(seq 300); do
        id=$(xdotool search --name '^Tunewick$' 2>/dev/null | head -1)
        [ -n "$id" ] && xwininfo -id "$id" 2>/dev/null | grep -q 'Map State: IsViewable' && break
        id=
        sleep 0.1
      done
      # The window comes to rest: two screenshots a second apart agree.
      name="$screen-$panels-$pct"
      prev=
      for _ in $(seq 30); do
        sleep 1
        import -window root "$out/$name.png"
        cur=$(md5sum <"$out/$name.png")
        [ "$cur" = "$prev" ] && break
        prev=$cur
      done
      # The panels' places, shaded on the picture: the window must leave them free.
      if [ "$panels" = panels ]; then
        convert "$out/$name.png" -fill 'rgba(255,0,0,0.45)' -draw "rectangle 0,0 $((sw - 1)),$((wy - 1))" \
          -draw "rectangle 0,$((wy + wh)) $((sw - 1)),$((sh - 1))" "$out/$name.png"
      fi
      if [ -n "$id" ]; then
        info=$(xwininfo -id "$id")
        x=$(sed -n 's/.*Absolute upper-left X: *//p' <<<"$info")
        y=$(sed -n 's/.*Absolute upper-left Y: *//p' <<<"$info")
        w=$(sed -n 's/.*Width: *//p' <<<"$info")
        h=$(sed -n 's/.*Height: *//p' <<<"$info")
        if [ "$x" -ge "$wx" ] && [ "$y" -ge "$wy" ] && [ $((x + w)) -le $((wx + ww)) ] && [ $((y + h)) -le $((wy + wh)) ]; then
          fit=fits
        else
          fit=OFF
          bad=1
        fi
        row="$screen $panels work ${ww}x${wh}+${wx}+${wy} scale $pct% window ${w}x${h}+${x}+${y} $fit"
      else
        row="$screen $panels scale $pct% no window"
        bad=1
      fi
      echo "$row" | tee -a "$out/table.txt"
      labels+=(-label "$screen $panels $pct% ${fit:-}" "$out/$name.png")
      kill "$pid" 2>/dev/null
      for _ in $(seq 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
      kill -9 "$pid" 2>/dev/null
      wait "$pid" 2>/dev/null
    done
    kill "$xpid" 2>/dev/null
    wait "$xpid" 2>/dev/null
    xpid=
  done
done
montage "${labels[@]}" -tile 5x -geometry 480x270+6+6 -pointsize 14 -background '#808080' "$out/sheet.png"
echo "sheet: $out/sheet.png"
exit $bad
