#!/usr/bin/env bash
# Runs a command with a private audio server and a private X display:
#   test-servers.sh COMMAND [ARGS...]
#   SONGGUO_AUDIO_SERVER=pipewire test-servers.sh COMMAND [ARGS...]
# The audio server is PulseAudio (the default) or PipeWire with
# pipewire-pulse and wireplumber on a private session bus; either way it has a
# null sink "nullsink" (default sink) and a remap source "mic" of its monitor
# (default source), reached through PULSE_SERVER. The display is Xvfb with
# openbox. Exports PULSE_SERVER, PULSE_RUNTIME_PATH, DISPLAY,
# SONGGUO_TEST_PULSE=1, SONGGUO_TEST_DISPLAY=1, SONGGUO_TEST_RUNTIME (the
# servers' folder) and SONGGUO_AUDIO_SERVER (pulseaudio or pipewire) for the
# command, and stops every server it started by pid when it ends, also on
# failure.
set -euo pipefail

server=${SONGGUO_AUDIO_SERVER:-pulseaudio}
case "$server" in
pulseaudio | pipewire) ;;
*) echo "test-servers.sh: SONGGUO_AUDIO_SERVER must be pulseaudio or pipewire, not '$server'" >&2; exit 64 ;;
esac

runtime=$(mktemp -d /tmp/songguo-test.XXXXXX)
# Stopped in reverse order of start: the clients of a server before it.
pids=()

# shellcheck source=stop-processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/stop-processes.sh"
stop_servers() {
  stop_processes "${pids[@]}"
  rm -rf "$runtime"
}
trap stop_servers EXIT
trap 'exit 130' INT TERM

# Polls `pactl info` until the server answers and lists the null sink.
wait_for_audio_server() {
  for _ in $(seq 200); do
    pactl list short sinks 2>/dev/null | grep -q nullsink && return 0
    sleep 0.05
  done
  echo "test-servers.sh: the $server server did not start; its log:" >&2
  cat "$runtime"/*.log >&2 || true
  return 1
}

start_pulseaudio() {
  export PULSE_RUNTIME_PATH="$runtime/pulse"
  export PULSE_STATE_PATH="$runtime/pulse-state"
  mkdir -p "$PULSE_RUNTIME_PATH" "$PULSE_STATE_PATH"
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
  pulseaudio -n --daemonize=no --exit-idle-time=-1 --disallow-exit --log-target=file:"$runtime/pulse.log" \
    -L "module-native-protocol-unix auth-anonymous=1 socket=$PULSE_RUNTIME_PATH/native" \
    -L "module-null-sink sink_name=nullsink rate=44100 channels=2" \
    -L "module-remap-source source_name=mic master=nullsink.monitor" \
    -L "module-always-sink" &
  pids+=($!)
  wait_for_audio_server
}

# PipeWire as a desktop runs it: the graph, its session manager and the
# PulseAudio protocol server, on a session bus, runtime, config and state
# folder of their own. Only PULSE_SERVER reaches the command, so the tests
# see the same environment as with PulseAudio.
start_pipewire() {
  local run="$runtime/xdg-runtime" config="$runtime/xdg-config" bus
  mkdir -p "$run" "$config/pipewire/pipewire.conf.d" "$runtime/xdg-state"
  chmod 700 "$run"
  cat >"$config/pipewire/pipewire.conf.d/null.conf" <<'CONF'
context.objects = [
  { factory = adapter
    args = {
      factory.name = support.null-audio-sink
      node.name = nullsink
      media.class = Audio/Sink
      audio.position = [ FL FR ]
      audio.rate = 44100
      object.linger = true
      monitor.channel-volumes = true
    }
  }
]
CONF
  bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 --address="unix:path=$runtime/bus")
  pids+=("${bus##*$'\n'}")
  local env=(env XDG_RUNTIME_DIR="$run" XDG_CONFIG_HOME="$config" XDG_STATE_HOME="$runtime/xdg-state"
    DBUS_SESSION_BUS_ADDRESS="${bus%%$'\n'*}")
  "${env[@]}" pipewire >"$runtime/pipewire.log" 2>&1 &
  pids+=($!)
  # wireplumber gives up at once when the graph's socket is not there yet.
  for _ in $(seq 200); do
    [[ -S "$run/pipewire-0" ]] && break
    sleep 0.05
  done
  "${env[@]}" wireplumber >"$runtime/wireplumber.log" 2>&1 &
  pids+=($!)
  "${env[@]}" pipewire-pulse >"$runtime/pipewire-pulse.log" 2>&1 &
  pids+=($!)
  export PULSE_RUNTIME_PATH="$run/pulse"
  export PULSE_SERVER="unix:$PULSE_RUNTIME_PATH/native"
  wait_for_audio_server
  pactl info | grep -q '^Server Name: PulseAudio (on PipeWire' ||
    { echo "test-servers.sh: the server on $PULSE_SERVER is not PipeWire" >&2; return 1; }
  pactl load-module module-remap-source source_name=mic master=nullsink.monitor >/dev/null
}

# PipeWire takes the defaults only once wireplumber has published its
# metadata: until then pactl answers "Not supported".
set_defaults() {
  for _ in $(seq 200); do
    pactl set-default-sink nullsink 2>/dev/null && pactl set-default-source mic 2>/dev/null &&
      [[ $(pactl get-default-source 2>/dev/null) == mic ]] && return 0
    sleep 0.05
  done
  echo "test-servers.sh: the $server server does not take nullsink and mic as defaults" >&2
  cat "$runtime"/*.log >&2 || true
  return 1
}

"start_$server"
set_defaults

# --- Xvfb + openbox ---
# Xvfb picks a free display itself (-displayfd) and prints its number: a
# number chosen here could be taken by a server that starts at the same time.
# A display that dies, does not answer, or stops answering at once (seen once
# in a CI run beside two other passes) is replaced, twice at most.
start_display() {
  local attempt xvfb
  for attempt in 1 2 3; do
    Xvfb -displayfd 1 -screen 0 1280x1024x24 -nolisten tcp >"$runtime/display" 2>"$runtime/xvfb.log" &
    xvfb=$!
    pids+=("$xvfb")
    for _ in $(seq 200); do
      [[ -s "$runtime/display" ]] && break
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.05
    done
    DISPLAY=":$(head -n 1 "$runtime/display")"
    export DISPLAY
    for _ in $(seq 100); do
      xdpyinfo >/dev/null 2>&1 && break
      kill -0 "$xvfb" 2>/dev/null || break
      sleep 0.05
    done
    # Asked twice: the second answer shows that the display stayed up.
    xdpyinfo >/dev/null 2>&1 && xdpyinfo >/dev/null 2>&1 && return 0
    echo "test-servers.sh: display $DISPLAY (Xvfb $xvfb, attempt $attempt) does not answer; its log:" >&2
    cat "$runtime/xvfb.log" >&2 || true
    stop_processes "$xvfb"
    unset 'pids[-1]' # gone: its number may be another process's by the end
    : >"$runtime/display"
  done
  return 1
}
start_display
openbox --startup "touch $runtime/openbox-ready" >"$runtime/openbox.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [[ -e "$runtime/openbox-ready" ]] && break
  sleep 0.05
done

export SONGGUO_TEST_PULSE=1 SONGGUO_TEST_DISPLAY=1 SONGGUO_TEST_RUNTIME="$runtime" SONGGUO_AUDIO_SERVER="$server"
set +e
"$@"
status=$?
set -e
exit $status
