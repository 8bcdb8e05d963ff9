#!/usr/bin/env bash
# CPU time of the whole program idling in live monitoring (its recorder in
# 1 ch / 8000 Hz / 8 bit, its level monitor in 1 ch / 11025 Hz / 16 bit, and
# the waveform drawn every 100 ms) against parecord capturing the same source
# in the same formats for the same time, and against a bare Qt window that only
# redraws a waveform every 100 ms, all in one run while a tone plays
# into the sink. Run it with the test servers:
#   bash scripts/test-servers.sh bash bench/monitoring_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build/default}
seconds=${2:-60}
program="$build/bin/songguo-mic"
bare="$build/bench/bare_window"
[[ -x "$program" ]] || { echo "monitoring_cpu.sh: $program not built (cmake --build $build --target songguo-mic)" >&2; exit 2; }
[[ -x "$bare" ]] || { echo "monitoring_cpu.sh: $bare not built (cmake --build $build --target bare_window)" >&2; exit 2; }
[[ -n "${PULSE_SERVER:-}" && -n "${DISPLAY:-}" ]] || { echo "monitoring_cpu.sh: run under scripts/test-servers.sh" >&2; exit 2; }

# shellcheck source=../scripts/stop-processes.sh
source "$(dirname "$0")/../scripts/stop-processes.sh"
begin_work_folder monitoring-cpu

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth $((seconds + 10)) sine 440 gain -3
paplay "$work/tone.wav" &
pids+=($!)
sleep 0.5

# The program in a home of its own; timeout ends it after the given time and
# cpu_of.py counts what timeout waited for.
mkdir -p "$work/home/tmp"
cpu_of="$(dirname "$0")/cpu_of.py"
HOME="$work/home" TMPDIR="$work/home/tmp" XDG_DATA_HOME="$work/home/data" XDG_CONFIG_HOME="$work/home/config" \
  QT_QPA_PLATFORM=xcb "$cpu_of" "$work/program.time" timeout -s TERM "$seconds" "$program" \
  >"$work/program.out" 2>&1 &
program_pid=$!
# parecord stops cleanly on SIGINT; timeout sends it after the same time.
"$cpu_of" "$work/recorder.time" timeout -s INT "$seconds" \
  parecord --device=mic --channels=1 --rate=8000 --format=u8 "$work/recorder.wav" &
recorder_pid=$!
"$cpu_of" "$work/monitor.time" timeout -s INT "$seconds" \
  parecord --device=mic --channels=1 --rate=11025 --format=s16le "$work/monitor.wav" &
monitor_pid=$!
# The floor: a bare Qt window that only redraws a synthetic waveform every
# 100 ms, captures nothing and saves nothing.
QT_QPA_PLATFORM=xcb "$cpu_of" "$work/bare.time" timeout -s TERM "$seconds" "$bare" \
  >"$work/bare.out" 2>&1 &
bare_pid=$!
wait "$program_pid" "$recorder_pid" "$monitor_pid" "$bare_pid" || true

report() {
  local name=$1 file=$2
  read -r user sys < <(tail -n 1 "$file")
  awk -v n="$name" -v u="$user" -v s="$sys" -v t="$seconds" \
    'BEGIN { c = u + s; printf "%-40s user %6.3f s  sys %6.3f s  cpu %6.3f s  (%5.2f %% of one core)\n", n, u, s, c, 100 * c / t }'
}
echo "CPU over $seconds s of monitoring source 'mic', 440 Hz tone playing:"
report "songguo-mic (window, recorder, monitor)" "$work/program.time"
report "parecord 1 ch 8000 Hz u8" "$work/recorder.time"
report "parecord 1 ch 11025 Hz s16le" "$work/monitor.time"
report "bare Qt window redrawing every 100 ms" "$work/bare.time"
cpu() { tail -n 1 "$1" | awk '{ print $1 + $2 }'; }
awk -v p="$(cpu "$work/program.time")" -v r="$(cpu "$work/recorder.time")" -v m="$(cpu "$work/monitor.time")" \
  'BEGIN { if (r + m > 0) printf "songguo-mic / (both parecords together): %.2f\n", p / (r + m) }'
# What the program must do at least: draw as the bare window does and capture
# as the two parecords do.
awk -v p="$(cpu "$work/program.time")" -v b="$(cpu "$work/bare.time")" \
  -v r="$(cpu "$work/recorder.time")" -v m="$(cpu "$work/monitor.time")" \
  'BEGIN { if (b > 0) printf "songguo-mic / bare Qt window: %.2f\n", p / b
           if (b + r + m > 0) printf "songguo-mic / (bare Qt window + both parecords): %.2f\n", p / (b + r + m) }'
