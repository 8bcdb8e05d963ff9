#!/usr/bin/env bash
# CPU time of every input's level at once (`devices --levels`: a peak stream
# per input, four inputs here) and of hearing yourself (`listen`), beside
# `parec | pacat` at the same 10 ms latency, each for the same time while a
# tone plays. Run it with the test servers:
#   bash scripts/test-servers.sh bash bench/inputs_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build/default}
seconds=${2:-20}
source "$(dirname "$0")/server_setup.sh" inputs_cpu "$build"
cpu_of="$(dirname "$0")/cpu_of.py"
cpu() { awk '{ printf "%.3f s", $1 + $2 }' "$1"; }

# Four inputs: mic, nullsink.monitor, and a second remap input with its monitor.
modules+=("$(pactl load-module module-null-sink sink_name=second)")
modules+=("$(pactl load-module module-remap-source source_name=second_mic master=second.monitor)")
modules+=("$(pactl load-module module-null-sink sink_name=phones)")
pactl set-default-sink phones
sox -q -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth $((3 * seconds + 10)) sine 440 gain -12
paplay -d nullsink "$work/tone.wav" &
pids+=($!)
sleep 0.5

"$cpu_of" "$work/levels.time" "$program" devices --levels --seconds "$seconds" >"$work/levels.out"
inputs=$(grep -c '^[0-9]' "$work/levels.out" || true)
"$cpu_of" "$work/listen.time" "$program" listen --device mic --seconds "$seconds" >"$work/listen.out"
mkfifo "$work/pipe"
"$cpu_of" "$work/pacat.time" timeout "$seconds" pacat --raw --latency-msec=10 -d phones <"$work/pipe" &
pacat_pid=$!
"$cpu_of" "$work/parec.time" timeout "$seconds" parec --raw --latency-msec=10 -d mic >"$work/pipe" || true
wait "$pacat_pid" || true

echo "CPU time over $seconds s (${SONGGUO_AUDIO_SERVER:-pulseaudio}):"
echo "  devices --levels, $inputs inputs: $(cpu "$work/levels.time")"
echo "  listen:                       $(cpu "$work/listen.time")  ($(grep latency "$work/listen.out" || echo 'no latency line'))"
echo "  parec | pacat, 10 ms:         parec $(cpu "$work/parec.time") + pacat $(cpu "$work/pacat.time")"
