# Programs the scripts start that may be slow to answer, above all at their first start after an
# install on a busy machine (an X server, the sound server, a player's first run), held as the tests
# hold theirs (tests/support/started.h). Source it (sh or bash), then:
#   tw_start VAR CMD...        starts CMD in a session and process group of its own; its process
#                              number (that of its group too) goes into VAR
#   tw_waitfor PID WHAT CMD... runs CMD every 0.1 s until it succeeds, as long as a process of PID's
#                              group runs and for at most TW_START_WAIT seconds (420 by default);
#                              on giving up says how long it waited, ends the group and fails
#   tw_endgroup PID            ends the group: TERM, up to 5 s, then KILL to what is left
#   tw_gone PID                succeeds once no process of PID's group runs (for tw_waitfor)
# A script whose started programs must not outlive it ends them in its EXIT trap with tw_endgroup.

tw_start() {
  tw_var=$1
  shift
  # A command in the background of a script is no group leader, so setsid makes its session
  # without another fork: $! is the program itself.
  setsid "$@" &
  eval "$tw_var=\$!"
}

tw_running() { kill -0 "-$1" 2>/dev/null || kill -0 "$1" 2>/dev/null; }
tw_gone() { ! tw_running "$1"; }

tw_endgroup() {
  [ -n "$1" ] || return 0
  for tw_sig in TERM KILL; do
    tw_running "$1" || break
    kill "-$tw_sig" "-$1" 2>/dev/null
    kill "-$tw_sig" "$1" 2>/dev/null
    for tw_i in $(seq 50); do tw_running "$1" || break; sleep 0.1; done
  done
  wait "$1" 2>/dev/null
  return 0
}

tw_waitfor() {
  tw_pid=$1 tw_what=$2 tw_from=$(date +%s) tw_limit=${TW_START_WAIT:-420}
  shift 2
  until "$@"; do
    tw_waited=$(($(date +%s) - tw_from))
    if ! tw_running "$tw_pid"; then
      echo "$tw_what ended after $tw_waited s without answering" >&2
      tw_endgroup "$tw_pid"
      return 1
    fi
    if [ "$tw_waited" -ge "$tw_limit" ]; then
      echo "$tw_what did not answer within $tw_waited s while it ran (TW_START_WAIT=$tw_limit); ended it" >&2
      tw_endgroup "$tw_pid"
      return 1
    fi
    sleep 0.1
  done
}
