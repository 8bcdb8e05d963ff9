#!/usr/bin/env bash
# The delay of `songguo-mic listen` from input to output, beside the server's
# own module-loopback (latency_msec=20) and `parec | pacat` at the same
# latency, measured the same way in one run: 1 ms clicks, one a second,
# played to a combine sink over the null sink (which the input `mic` hears)
# and a third null sink `phones` (the default output); each click reaches
# phones.monitor twice, straight and through the loop, and the gap is the
# loop's delay. Run it with the test servers (PulseAudio or PipeWire):
#   bash scripts/test-servers.sh bash bench/listen_latency.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build/default}
seconds=${2:-8}
source "$(dirname "$0")/server_setup.sh" listen_latency "$build"

rate=$(pactl list short sinks | awk '$2 == "nullsink" { print $0 }' | grep -o '[0-9]*Hz' | tr -d Hz)
rate=${rate:-44100}
modules+=("$(pactl load-module module-null-sink sink_name=phones rate="$rate")")
pactl set-default-sink phones
modules+=("$(pactl load-module module-combine-sink sink_name=both slaves=nullsink,phones rate="$rate")")
sleep 0.5
# A click a second: 1 ms of a full-scale square, then silence.
sox -q -n -r "$rate" -c 2 -b 16 "$work/click.wav" synth 0.001 square 1000 gain -1 pad 0 0.999 repeat $((seconds + 2))

# Captures the clicks while the loop that "$2" started runs, and prints the gap.
measure() {
  local name=$1
  local before=${#pids[@]}
  $2
  sleep 1
  parec --raw --latency-msec=5 --rate="$rate" --channels=2 --format=s16le -d phones.monitor >"$work/capture.raw" &
  local rec=$!
  sleep 0.3
  paplay -d both "$work/click.wav" &
  local play=$!
  sleep "$seconds"
  kill "$play" "$rec" 2>/dev/null || true
  wait "$play" "$rec" 2>/dev/null || true
  printf '%-24s %s\n' "$name" "$(python3 "$(dirname "$0")/click_gap.py" "$rate" <"$work/capture.raw" || true)"
  for pid in "${pids[@]:before}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  pids=("${pids[@]:0:before}")
}

start_program() {
  "$program" listen --device mic >"$work/program.out" 2>&1 &
  pids+=($!)
}
start_module() {
  modules+=("$(pactl load-module module-loopback source=mic sink=phones latency_msec=20)")
}
stop_module() {
  pactl unload-module "${modules[-1]}"
  unset 'modules[-1]'
}
start_pipe() {
  mkfifo "$work/pipe"
  parec --raw --latency-msec=10 -d mic >"$work/pipe" &
  pids+=($!)
  pacat --raw --latency-msec=10 -d phones <"$work/pipe" &
  pids+=($!)
}

echo "delay from input to output (${SONGGUO_AUDIO_SERVER:-pulseaudio}, $rate Hz):"
measure "songguo-mic listen" start_program
sed -n 's/^latency: /  as the program reports it: /p' "$work/program.out"
measure "module-loopback 20 ms" start_module
stop_module
measure "parec | pacat 10 ms" start_pipe
