# Sourced by the benchmarks that add sinks and inputs to the test servers'
# sound server (run under scripts/test-servers.sh):
#   source "$(dirname "$0")/server_setup.sh" NAME BUILD_DIR
# Sets `program` and `work` (a folder of its own), and on exit ends the
# processes listed in `pids`, unloads the modules listed in `modules`
# (newest first), makes nullsink the default output again and removes the
# folder.
bench_name=$1
program="$2/bin/songguo-mic"
[[ -x "$program" ]] || { echo "$bench_name: $program not built" >&2; exit 2; }
[[ -n "${PULSE_SERVER:-}" ]] || { echo "$bench_name: run under scripts/test-servers.sh" >&2; exit 2; }

work=$(mktemp -d "/tmp/$bench_name.XXXXXX")
modules=()
pids=()
bench_cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; wait "$pid" 2>/dev/null || true; done
  for ((i = ${#modules[@]} - 1; i >= 0; i--)); do pactl unload-module "${modules[i]}" 2>/dev/null || true; done
  pactl set-default-sink nullsink 2>/dev/null || true
  rm -rf "$work"
}
trap bench_cleanup EXIT
