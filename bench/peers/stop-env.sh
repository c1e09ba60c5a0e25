#!/bin/bash
# Stops only the processes env.sh started (by their process ids).
for p in $(cat ${PEERBENCH:-/tmp/peerbench}/env.pids 2>/dev/null); do kill "$p" 2>/dev/null; done
rm -f ${PEERBENCH:-/tmp/peerbench}/env.pids
