#!/bin/bash
# Starts the side-by-side environment: one Xvfb display (the first free one from :99), a D-Bus
# session bus, and a PulseAudio daemon whose only sink is a null sink. Writes /tmp/peerbench/env.rc
# (source it; it names the display and the user) and /tmp/peerbench/env.pids (the processes started
# here; stop them with stop-env.sh).
# Both players, the bus and the sound server run as one ordinary user, as on a desktop: PEERBENCH_USER
# names it; run as root, the default is "nobody" (PEERBENCH_USER=root measures as root).
# Each is waited for while it runs (scripts/started.sh), in a session of its own that stop-env.sh ends.
set -euo pipefail
. "$(dirname "$0")/../../scripts/started.sh"
B=${PEERBENCH:-/tmp/peerbench}; R=$B/run
if [ "$(id -u)" = 0 ]; then U=${PEERBENCH_USER:-nobody}; else U=$(id -un); fi
uid=$(id -u "$U"); gid=$(id -g "$U")
# The prefix that runs a command as the bench user (none when that is who runs this script).
AS=(); [ "$(id -u)" = "$uid" ] || AS=(setpriv --reuid="$uid" --regid="$gid" --clear-groups)
mkdir -p "$R"; chmod 700 "$R"; chown -R "$uid:$gid" "$R"
: > $B/env.pids
d=99
while [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ]; do d=$((d + 1)); done
# -noreset: a server that resets when its last client leaves refuses connections meanwhile, and the
# runs start and stop clients all the time.
tw_start xpid Xvfb :$d -screen 0 1920x1080x24 -nolisten tcp -noreset >/dev/null 2>&1
echo $xpid >> $B/env.pids
tw_waitfor $xpid Xvfb test -e /tmp/.X11-unix/X$d
export XDG_RUNTIME_DIR=$R HOME=$B/envhome; mkdir -p "$HOME"; chown -R "$uid:$gid" "$HOME"
eval "$("${AS[@]}" dbus-daemon --session --fork --print-address=1 --print-pid=1 | { read a; read p; echo "DBUS_SESSION_BUS_ADDRESS='$a'"; echo "DBUSPID=$p"; })"
export DBUS_SESSION_BUS_ADDRESS; echo $DBUSPID >> $B/env.pids
: > $B/pulseaudio.log; chown "$uid:$gid" $B/pulseaudio.log
tw_start papid "${AS[@]}" pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=no --disallow-exit \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$R/pulse-native" \
  -L "module-null-sink sink_name=nullsink sink_properties=device.description=NullSink rate=44100" \
  -L "module-always-sink" >>$B/pulseaudio.log 2>&1
echo $papid >> $B/env.pids
# Up once its null sink answers on its socket.
nullsink() { PULSE_SERVER=unix:$R/pulse-native "${AS[@]}" pactl list short sinks 2>/dev/null | grep -q nullsink; }
tw_waitfor $papid PulseAudio nullsink
cat > $B/env.rc <<RC
export XDG_RUNTIME_DIR=$R
export DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS'
export PULSE_SERVER=unix:$R/pulse-native
export PEER_DISPLAY=:$d
export PEER_USER=$U
export PEER_UID=$uid
export PEER_GID=$gid
RC
. $B/env.rc
"${AS[@]}" pactl set-default-sink nullsink
"${AS[@]}" pactl info | grep -E "Server Version|Default Sink"
echo "players run as $U ($uid:$gid)"
