#!/bin/bash
# Starts the side-by-side environment: one Xvfb display (the first free one from :99), a D-Bus
# session bus, and a PulseAudio daemon whose only sink is a null sink. Writes /tmp/peerbench/env.rc
# (source it; it names the display) and /tmp/peerbench/env.pids (the processes started here; stop
# them with stop-env.sh).
set -euo pipefail
B=${PEERBENCH:-/tmp/peerbench}; R=$B/run
mkdir -p "$R"; chmod 700 "$R"
: > $B/env.pids
d=99
while [ -e /tmp/.X11-unix/X$d ] || [ -e /tmp/.X$d-lock ]; do d=$((d + 1)); done
Xvfb :$d -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
echo $! >> $B/env.pids
for _ in $(seq 1 50); do [ -e /tmp/.X11-unix/X$d ] && break; sleep 0.1; done
export XDG_RUNTIME_DIR=$R HOME=$B/envhome; mkdir -p "$HOME"
eval "$(dbus-daemon --session --fork --print-address=1 --print-pid=1 | { read a; read p; echo "DBUS_SESSION_BUS_ADDRESS='$a'"; echo "DBUSPID=$p"; })"
export DBUS_SESSION_BUS_ADDRESS; echo $DBUSPID >> $B/env.pids
pulseaudio -n --daemonize=no --exit-idle-time=-1 --system=no --disallow-exit \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$R/pulse-native" \
  -L "module-null-sink sink_name=nullsink sink_properties=device.description=NullSink rate=44100" \
  -L "module-always-sink" >$B/pulseaudio.log 2>&1 &
echo $! >> $B/env.pids
sleep 1.5
cat > $B/env.rc <<RC
export XDG_RUNTIME_DIR=$R
export DBUS_SESSION_BUS_ADDRESS='$DBUS_SESSION_BUS_ADDRESS'
export PULSE_SERVER=unix:$R/pulse-native
export PEER_DISPLAY=:$d
RC
. $B/env.rc
pactl set-default-sink nullsink
pactl info | grep -E "Server Version|Default Sink"
