#!/usr/bin/env python3
"""What a capture of the SDL disk driver holds (float32 stereo at 48 kHz), as a listener would say it:
runs of one tone (its frequency from the left channel's zero crossings) or of silence, with their
start and length.

    scripts/playerhear.py capture.raw [WINDOW-SECONDS]

The window (default 0.25 s) is the finest step a run can start at; 0.1 shows short gaps."""
import array
import math
import sys

data = open(sys.argv[1], 'rb').read()
rate = 48000
win = max(1, int(rate * float(sys.argv[2] if len(sys.argv) > 2 else 0.25)))
a = array.array('f')
a.frombytes(data[:len(data) // 8 * 8])
frames = len(a) // 2
runs = []  # [label, start seconds, seconds]
for s in range(0, frames - win + 1, win):
    left = a[2 * s:2 * (s + win):2]
    rms = math.sqrt(sum(x * x for x in left) / win)
    crossings = sum(1 for i in range(1, win) if (left[i - 1] < 0) != (left[i] < 0))
    hz = crossings / 2 / (win / rate)
    label = 'silence' if rms < 0.005 else '%d Hz' % (round(hz / 10) * 10)
    if runs and runs[-1][0] == label:
        runs[-1][2] += win / rate
    else:
        runs.append([label, s / rate, win / rate])
for label, start, length in runs:
    print('%7.2fs  %-9s %5.2fs' % (start, label, length))
print('end %.2fs' % (frames / rate))
