#!/bin/bash
# Stops only the processes env.sh started (by their process ids), each with its process group.
. "$(dirname "$0")/../../scripts/started.sh"
for p in $(cat ${PEERBENCH:-/tmp/peerbench}/env.pids 2>/dev/null); do tw_endgroup "$p"; done
rm -f ${PEERBENCH:-/tmp/peerbench}/env.pids
