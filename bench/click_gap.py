#!/usr/bin/env python3
"""The gap between each click's two arrivals in a capture: raw s16le stereo
at RATE on stdin (parec --raw), 1 ms clicks one a second, each heard twice
(straight, then through a loop). Prints the median gap in ms and how many
clicks gave one; exits 1 when none did.
  click_gap.py RATE < capture.raw"""
import statistics
import struct
import sys

rate = int(sys.argv[1])
data = sys.stdin.buffer.read()
frames = len(data) // 4
left = struct.unpack("<%dh" % (frames * 2), data[: frames * 4])[0::2]
threshold = 3000  # the clicks are near full scale, the floor is silence
onsets = []
quiet = rate // 500  # 2 ms of quiet before an onset
last_loud = -rate
for i, v in enumerate(left):
    if abs(v) > threshold:
        if i - last_loud > quiet:
            onsets.append(i)
        last_loud = i
gaps = []
# Pairs: an onset, then the next within 400 ms; the next click comes 1 s on.
i = 0
while i + 1 < len(onsets):
    d = onsets[i + 1] - onsets[i]
    if d < rate * 0.4:
        gaps.append(d * 1000.0 / rate)
        i += 2
    else:
        i += 1
if not gaps:
    print("no click pairs found (%d onsets)" % len(onsets))
    sys.exit(1)
print("%.1f ms (median of %d clicks, %.1f to %.1f)" % (statistics.median(gaps), len(gaps), min(gaps), max(gaps)))
