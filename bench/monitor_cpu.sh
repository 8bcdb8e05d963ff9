#!/usr/bin/env bash
# CPU time of the level monitor on the real input against parecord capturing
# the same source in the same format for the same time, all in one run while
# a tone plays into the sink. Run it with the test servers:
#   bash scripts/test-servers.sh bash bench/monitor_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build/default}
seconds=${2:-60}
driver="$build/tests/monitor/monitor_driver"
[[ -x "$driver" ]] || { echo "monitor_cpu.sh: $driver not built (cmake --build $build --target monitor_driver)" >&2; exit 2; }
[[ -n "${PULSE_SERVER:-}" ]] || { echo "monitor_cpu.sh: run under scripts/test-servers.sh" >&2; exit 2; }

# shellcheck source=../scripts/stop-processes.sh
source "$(dirname "$0")/../scripts/stop-processes.sh"
begin_work_folder monitor-cpu

sox -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth $((seconds + 10)) sine 440 gain -6
paplay "$work/tone.wav" &
pids+=($!)
sleep 0.5

fmt="%U %S %M"
/usr/bin/time -f "$fmt" -o "$work/monitor.time" "$driver" --seconds "$seconds" >"$work/monitor.out" &
monitor_pid=$!
# parecord stops cleanly on SIGINT; timeout sends it after the same time.
/usr/bin/time -f "$fmt" -o "$work/parecord.time" timeout -s INT "$seconds" \
  parecord --device=mic --channels=1 --rate=11025 --format=s16le "$work/default.wav" &
parecord_pid=$!
# The same with a fragment as long as the monitor's block (2048 samples, ~186 ms).
/usr/bin/time -f "$fmt" -o "$work/parecord186.time" timeout -s INT "$seconds" \
  parecord --device=mic --channels=1 --rate=11025 --format=s16le --latency-msec=186 "$work/block.wav" &
parecord186_pid=$!
wait "$monitor_pid" "$parecord_pid" "$parecord186_pid" || true

report() {
  local name=$1 file=$2
  read -r user sys maxrss < <(tail -n 1 "$file")
  awk -v n="$name" -v u="$user" -v s="$sys" -v m="$maxrss" -v t="$seconds" \
    'BEGIN { c = u + s; printf "%-32s user %6.2f s  sys %6.2f s  cpu %6.2f s  (%5.2f %% of one core)  max RSS %6d KiB\n", n, u, s, c, 100 * c / t, m }'
}
echo "CPU over $seconds s of capture from source 'mic' (mono, 11025 Hz, 16 bit), 440 Hz tone playing:"
report "monitor_driver (WaveInForm)" "$work/monitor.time"
report "parecord (default latency)" "$work/parecord.time"
report "parecord --latency-msec=186" "$work/parecord186.time"
cat "$work/monitor.out"
