#!/usr/bin/env bash
# CPU time of the window while its input menu is open with four inputs (a
# peak stream per input, the entries' levels renewed as their values come),
# beside the same window idling without the menu, both running at once for
# the same time (the idle one starts once the first is mapped) while a tone
# plays. Run it with the test servers:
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
# The program's windows on the display (its title), one a line.
program_windows() { xdotool search --name '录音机' 2>/dev/null || true; }

# The menu's window first; the idle one starts once it is mapped, so that
# the menu key goes to the first one.
start_window menu
menu_runner=${pids[-1]}
for _ in $(seq 200); do [[ -n "$(program_windows)" ]] && break; sleep 0.05; done
window=$(program_windows | head -n 1)
start_window idle
idle_runner=${pids[-1]}
sleep 2
# The menu key, again if the menu's peak streams do not come (a loaded
# machine may drop the first press while the window settles).
peak_streams() { pactl list source-outputs | grep -c 'media.role = "test"' || true; }
for _ in 1 2 3; do
  xdotool windowactivate --sync "$window"
  sleep 0.5
  xdotool key --clearmodifiers Menu
  for _ in $(seq 20); do (($(peak_streams) > 0)) && break; sleep 0.1; done
  (($(peak_streams) > 0)) && break
done
sleep 0.5
peaks=$(peak_streams)
wait "$menu_runner" "$idle_runner" || true

cpu() { tail -n 1 "$1" | awk '{ print $1 + $2 }'; }
echo "CPU over $seconds s (${SONGGUO_AUDIO_SERVER:-pulseaudio}), 440 Hz tone playing:"
echo "  while the menu was open: $peaks peak streams (four inputs)"
awk -v m="$(cpu "$work/menu.time")" -v i="$(cpu "$work/idle.time")" -v t="$seconds" 'BEGIN {
  printf "  window with its input menu open:  %6.3f s (%5.2f %% of one core)\n", m, 100 * m / t
  printf "  the same window idling beside it: %6.3f s (%5.2f %% of one core)\n", i, 100 * i / t
  if (i > 0) printf "  menu open / idle: %.2f; the open menu costs %.3f s (%.2f %% of one core)\n", m / i, m - i, 100 * (m - i) / t }'
