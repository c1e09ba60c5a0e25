#!/bin/bash
# Stops only the processes env.sh started (by their process ids).
for p in $(cat /tmp/peerbench/env.pids 2>/dev/null); do kill "$p" 2>/dev/null; done
rm -f /tmp/peerbench/env.pids
