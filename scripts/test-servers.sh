#!/usr/bin/env bash
# Runs a command with a private PulseAudio server and a private X display:
#   test-servers.sh COMMAND [ARGS...]
# The server has a null sink "nullsink" (default sink) and a remap source
# "mic" of its monitor (default source); the display is Xvfb with openbox.
# Exports PULSE_SERVER, PULSE_RUNTIME_PATH, DISPLAY, SONGGUO_TEST_PULSE=1,
# SONGGUO_TEST_DISPLAY=1 and SONGGUO_TEST_RUNTIME (the servers' folder)
# for the command, and stops both servers by pid when it ends, also on failure.
set -euo pipefail

runtime=$(mktemp -d /tmp/songguo-test.XXXXXX)
pulse_pid=""
xvfb_pid=""
openbox_pid=""

stop_servers() {
  for pid in "$openbox_pid" "$xvfb_pid" "$pulse_pid"; do
    [[ -n "$pid" ]] && kill "$pid" 2>/dev/null || true
  done
  for pid in "$openbox_pid" "$xvfb_pid" "$pulse_pid"; do
    [[ -n "$pid" ]] && wait "$pid" 2>/dev/null || true
  done
  rm -rf "$runtime"
}
trap stop_servers EXIT
trap 'exit 130' INT TERM

# --- PulseAudio ---
export PULSE_RUNTIME_PATH="$runtime/pulse"
export PULSE_STATE_PATH="$runtime/pulse-state"
mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=file:"$runtime/pulse.log" \
  -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
  -L "module-null-sink sink_name=nullsink rate=44100 channels=2" \
  -L "module-remap-source source_name=mic master=nullsink.monitor" \
  -L "module-always-sink" &
pulse_pid=$!
for _ in $(seq 100); do
  pactl info >/dev/null 2>&1 && break
  sleep 0.05
done
pactl info >/dev/null
pactl set-default-sink nullsink
pactl set-default-source mic

# --- Xvfb + openbox ---
display=99
while [[ -e /tmp/.X$display-lock || -e /tmp/.X11-unix/X$display ]]; do display=$((display + 1)); done
export DISPLAY=":$display"
Xvfb "$DISPLAY" -screen 0 1280x1024x24 -nolisten tcp >"$runtime/xvfb.log" 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.05
done
xdpyinfo >/dev/null
openbox --startup "touch $runtime/openbox-ready" >"$runtime/openbox.log" 2>&1 &
openbox_pid=$!
for _ in $(seq 100); do
  [[ -e "$runtime/openbox-ready" ]] && break
  sleep 0.05
done

export SONGGUO_TEST_PULSE=1 SONGGUO_TEST_DISPLAY=1 SONGGUO_TEST_RUNTIME="$runtime"
set +e
"$@"
status=$?
set -e
exit $status
