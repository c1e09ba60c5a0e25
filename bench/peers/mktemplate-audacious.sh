#!/bin/bash
# Make Audacious's template HOME (first-run config from one throw-away start on env.sh's display), then force its
# PulseAudio output (to the null sink of env.sh). Each measured run copies the template.
set -euo pipefail
. "$(dirname "$0")/../../scripts/started.sh"
B=${PEERBENCH:-/tmp/peerbench}; . $B/env.rc; export DISPLAY=$PEER_DISPLAY
H=$B/home/audacious-tmpl; rm -rf "$H"; mkdir -p "$H"
# As the players' user (env.sh), so the first start leaves what that user's later starts find.
AS=(); [ "$(id -u)" = "${PEER_UID:-$(id -u)}" ] || AS=(setpriv --reuid="$PEER_UID" --regid="$PEER_GID" --clear-groups)
[ ${#AS[@]} = 0 ] || chown "$PEER_UID:$PEER_GID" "$H"
# Its first start is waited for (scripts/started.sh) until its window shows; asked to quit, it
# writes what it found (the plugin registry among it).
P=
trap 'tw_endgroup "$P"' EXIT
tw_start P env HOME=$H "${AS[@]}" audacious >/dev/null 2>&1
tw_waitfor $P "Audacious's first start" sh -c 'xwininfo -root -tree | grep -qi "audacious"'
kill -TERM $P
tw_waitfor $P "Audacious, asked to quit," tw_gone $P
R=$H/.config/audacious/plugin-registry
python3 - "$R" <<'PY'
import sys
p = sys.argv[1]; lines = open(p).read().split("\n")
for i, l in enumerate(lines):
    if l.startswith("enabled ") and i + 1 < len(lines) and lines[i + 1].startswith("output "):
        lines[i] = "enabled 1" if "pulse_audio.so" in lines[i + 1] else "enabled 0"
open(p, "w").write("\n".join(lines))
PY
grep -A1 "^enabled 1" "$R" | grep output
