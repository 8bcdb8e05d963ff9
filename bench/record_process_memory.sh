#!/usr/bin/env bash
# Peak resident memory of the whole `songguo-mic record` process recording a
# 60-minute take (2 ch, 44100 Hz, 16 bit) from the unpaced simulated input,
# beside the take's PCM size (what a take kept in memory costs at least), and
# a check that the file holds exactly the frames asked for.
#
#   bash bench/record_process_memory.sh [BINARY] [SECONDS]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/default/bin/songguo-mic}
[[ -x "$binary" ]] || binary=build/default/tests/cli/songguo-cli
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }
seconds=${2:-3600}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_STATE_HOME="$work/state"

/usr/bin/time -f '%M %e' -o "$work/time" "$binary" record "$work/take.wav" --input sine:440,unpaced \
  --seconds "$seconds" >/dev/null 2>"$work/err" || { cat "$work/err" >&2; exit 1; }
read -r peak_kib wall <"$work/time"
frames=$(python3 -c "import wave,sys; print(wave.open(sys.argv[1]).getnframes())" "$work/take.wav")
expected=$((seconds * 44100))
pcm_mb=$(python3 -c "print(f'{$expected * 4 / 1e6:.1f}')")
peak_mb=$(python3 -c "print(f'{$peak_kib * 1024 / 1e6:.1f}')")
echo "record ${seconds} s unpaced: peak RSS ${peak_mb} MB (goal <= 64 MB); reference: PCM of the take ${pcm_mb} MB"
echo "wall ${wall} s; frames in file ${frames}, asked ${expected}, lost $((expected - frames))"
[[ "$frames" -eq "$expected" ]]
