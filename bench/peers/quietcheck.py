#!/usr/bin/env python3
"""Checks the side-by-side "to quiet" rule (peerbench.last_busy) on a process whose work is known: 300 ms
of work, then 0.5 ms every 100 ms (0.5 % of a core, the kind of upkeep an idle program does) for 8 s.
The rule must end at the 300 ms of work (a second late at most, for a busy machine), in every run.
  quietcheck.py [PEERBENCH_PY]     -> one line per run; exit 1 when a run ended late
PEERBENCH_PY checks another copy of peerbench.py (default: the one beside this file)."""
import importlib.util, os, subprocess, sys, time

path = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "peerbench.py")
spec = importlib.util.spec_from_file_location("peerbench", path)
pb = importlib.util.module_from_spec(spec)
spec.loader.exec_module(pb)

# Prints the monotonic time its 300 ms of work ended, then keeps its small upkeep going.
CHILD = r'''
import sys, time
def work(s):
    t = time.process_time()
    while time.process_time() - t < s: pass
work(0.3)
print(time.monotonic(), flush=True)
end = time.monotonic() + 8
while time.monotonic() < end:
    work(0.0005); time.sleep(0.1)
'''

late = 0
for run in range(3):
    p = subprocess.Popen([sys.executable, "-c", CHILD], stdout=subprocess.PIPE, text=True)
    t0 = time.monotonic()
    last = pb.last_busy(p.pid, t0, 8)
    worked = float(p.stdout.readline())
    p.kill(); p.wait()
    ok = last - worked <= 1.0
    late += not ok
    print(f"run {run + 1}: work ended at {worked - t0:.2f} s, quiet read from {last - t0:.2f} s: {'ok' if ok else 'LATE'}")
sys.exit(1 if late else 0)
