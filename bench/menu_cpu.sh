#!/usr/bin/env bash
# CPU time of the window while its input menu is open with four inputs (a
# peak stream per input, the entries' levels renewed as their values come),
# beside the same window idling without the menu, both running at once for
# the same time while a tone plays. Run it with the test servers:
#   bash scripts/test-servers.sh bash bench/menu_cpu.sh [BUILD_DIR] [SECONDS]
set -euo pipefail

build=${1:-build/default}
seconds=${2:-30}
source "$(dirname "$0")/server_setup.sh" menu_cpu "$build"
[[ -n "${DISPLAY:-}" ]] || { echo "menu_cpu: run under scripts/test-servers.sh" >&2; exit 2; }
cpu_of="$(dirname "$0")/cpu_of.py"

# Four inputs: mic, nullsink.monitor, and a second remap input with its monitor.
modules+=("$(pactl load-module module-null-sink sink_name=second)")
modules+=("$(pactl load-module module-remap-source source_name=second_mic master=second.monitor)")
sox -q -n -r 44100 -c 2 -b 16 "$work/tone.wav" synth $((seconds + 20)) sine 440 gain -12
paplay -d nullsink "$work/tone.wav" &
pids+=($!)
sleep 0.5

# A window in a home of its own, ended by timeout after the given time;
# cpu_of.py counts what timeout waited for.
start_window() {
  mkdir -p "$work/$1/tmp"
  HOME="$work/$1" TMPDIR="$work/$1/tmp" XDG_DATA_HOME="$work/$1/data" XDG_CONFIG_HOME="$work/$1/config" \
    QT_QPA_PLATFORM=xcb "$cpu_of" "$work/$1.time" timeout -s TERM "$seconds" "$program" >"$work/$1.out" 2>&1 &
  pids+=($!)
}
# The window's own pid: cpu_of.py's grandchild, under timeout.
window_pid() {
  local waiter="" pid=""
  for _ in $(seq 100); do
    waiter=$(pgrep -P "$1" | head -n 1 || true)
    [[ -n "$waiter" ]] && pid=$(pgrep -P "$waiter" | head -n 1 || true)
    [[ -n "$pid" ]] && { echo "$pid"; return; }
    sleep 0.05
  done
  return 1
}

start_window menu
menu_runner=${pids[-1]}
start_window idle
idle_runner=${pids[-1]}
menu_pid=$(window_pid "$menu_runner")
window=$(xdotool search --sync --onlyvisible --pid "$menu_pid" | head -n 1)
sleep 1
xdotool windowactivate --sync "$window" key Menu
sleep 1
peaks=$(pactl list source-outputs | grep -c 'media.name = "peak of' || true)
windows=$(xdotool search --onlyvisible --pid "$menu_pid" | wc -l)
wait "$menu_runner" "$idle_runner" || true

cpu() { tail -n 1 "$1" | awk '{ print $1 + $2 }'; }
echo "CPU over $seconds s (${SONGGUO_AUDIO_SERVER:-pulseaudio}), 440 Hz tone playing:"
echo "  while the menu was open: $peaks peak streams, $windows visible windows of the program"
awk -v m="$(cpu "$work/menu.time")" -v i="$(cpu "$work/idle.time")" -v t="$seconds" 'BEGIN {
  printf "  window with its input menu open:  %6.3f s (%5.2f %% of one core)\n", m, 100 * m / t
  printf "  the same window idling beside it: %6.3f s (%5.2f %% of one core)\n", i, 100 * i / t
  if (i > 0) printf "  menu open / idle: %.2f; the open menu costs %.3f s (%.2f %% of one core)\n", m / i, m - i, 100 * (m - i) / t }'
