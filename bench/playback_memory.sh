#!/usr/bin/env bash
# Peak memory of the sound player while it plays a 60-minute take, a take
# past 4 GiB (RF64) and a 1-second sound, each for the same time. The long
# takes are sparse files (silence) so that no disk space is needed. Run it
# with the test servers:
#   bash scripts/test-servers.sh bash bench/playback_memory.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build/default}
seconds=${2:-20}
program="$build/bench/playback_memory"
[[ -x "$program" ]] || { echo "playback_memory.sh: $program not built (cmake --build $build --target playback_memory)" >&2; exit 2; }
[[ -n "${PULSE_SERVER:-}" ]] || { echo "playback_memory.sh: run under scripts/test-servers.sh" >&2; exit 2; }

work=$(mktemp -d /tmp/playback-memory.XXXXXX)
trap 'rm -rf "$work"' EXIT

# A 2 ch, 44100 Hz, 16-bit WAV header for `bytes` of data: RIFF when it
# fits 32 bits, else RF64 with its ds64 chunk; the data itself is a hole.
sparse_wav() {
  python3 - "$1" "$2" <<'PY'
import struct, sys
path, data = sys.argv[1], int(sys.argv[2])
fmt = struct.pack('<4sIHHIIHH', b'fmt ', 16, 1, 2, 44100, 176400, 4, 16)
if data + 36 <= 0xFFFFFFFF:
    head = struct.pack('<4sI4s', b'RIFF', 36 + data, b'WAVE') + fmt + struct.pack('<4sI', b'data', data)
else:
    ds64 = struct.pack('<4sIQQQI', b'ds64', 28, 72 + data, data, data // 4, 0)
    head = struct.pack('<4sI4s', b'RF64', 0xFFFFFFFF, b'WAVE') + ds64 + fmt + struct.pack('<4sI', b'data', 0xFFFFFFFF)
with open(path, 'wb') as f:
    f.write(head)
    f.truncate(len(head) + data)
PY
}

sparse_wav "$work/one-second.wav" $((176400 * 1))
sparse_wav "$work/sixty-minutes.wav" $((176400 * 3600))
sparse_wav "$work/seven-hours-rf64.wav" $((176400 * 3600 * 7))
echo "Peak RSS of the sound player after ${seconds} s of playing (2 ch, 44100 Hz, 16 bit):"
for file in one-second sixty-minutes seven-hours-rf64; do
  "$program" "$work/$file.wav" "$seconds"
done
