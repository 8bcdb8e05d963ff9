#!/usr/bin/env bash
# Installs what is missing, builds every variant (normal, asan, tsan, fuzz)
# and runs every test with ctest; the tests that need an audio server or a
# display run against a private PulseAudio server and X display that
# scripts/test-servers.sh starts and stops, and the normal build's run a
# second time against a private PipeWire server. The package is checked with
# lintian by the ctest packaging.install_and_deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

jobs=$(nproc)
for preset in default asan tsan fuzz; do
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs"
done

# Tests that need no server run in parallel. Tests that share an audio
# server's sink or an X display run one at a time on it (a tone played by one
# would be heard by another), but each pass of them gets servers of its own
# (scripts/test-servers.sh), so two passes run side by side.
run_engine_tests() {
  local status=0
  echo "== ctest: default (every test that needs no server)"
  ctest --test-dir build/default --output-on-failure -j "$jobs" -LE 'pulse|display' || status=1
  echo "== ctest: asan (every test that needs no server)"
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE 'pulse|display' || status=1
  echo "== ctest: tsan (engines and audio ports)"
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L engine -E "$tsan_skip" || status=1
  return $status
}

# The sound player's output tests judge how long a tone sounded; under
# ThreadSanitizer on a loaded machine the player's thread is too slow to keep
# the server fed, so they run in the default and asan variants only.
# TakeFiles.NoFreeNumberAtAll walks every int on one thread: minutes under
# ThreadSanitizer for nothing it could find.
tsan_skip='^(sound_player_output|long_take_playback_output|TakeFiles.NoFreeNumberAtAll)$'
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp"

# One pass of the server tests: NAME, the audio server, then ctest's
# arguments. Its output goes to a log of its own, shown when the pass ends.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
server_pass() {
  local name=$1 server=$2
  shift 2
  local started=$SECONDS status=0
  SONGGUO_AUDIO_SERVER=$server bash scripts/test-servers.sh ctest --output-on-failure "$@" \
    >"$logs/$name" 2>&1 || status=1
  echo "$((SECONDS - started))" >"$logs/$name.seconds"
  return $status
}
show_pass() {
  echo "== ctest: $1 ($(cat "$logs/$1.seconds") s)"
  cat "$logs/$1"
}

# Runs two passes side by side: NAME SERVER CTEST-ARGS... -- NAME SERVER CTEST-ARGS...
two_server_passes() {
  local first=() status=0
  while [[ $1 != -- ]]; do first+=("$1"); shift; done
  shift
  server_pass "${first[@]}" &
  local pid=$!
  server_pass "$@" || status=1
  wait "$pid" || status=1
  show_pass "${first[0]}"
  show_pass "$1"
  return $status
}

run_fuzzers() {
  local status=0
  # The fuzz step stays within two minutes, shared evenly by the targets; a
  # crash or a broken invariant (abort) fails the run.
  local fuzzers=(build/fuzz/tests/fuzz/fuzz_*)
  local seconds=$((120 / ${#fuzzers[@]}))
  for fuzzer in "${fuzzers[@]}"; do
    [[ -x "$fuzzer" ]] || continue
    name=$(basename "$fuzzer")
    corpus=$(mktemp -d)
    cp tests/fuzz/corpus/"${name#fuzz_}"/* "$corpus"/ 2>/dev/null || true
    echo "== fuzz: $name for $seconds s"
    "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12 || status=1
    rm -rf "$corpus"
  done
  return $status
}

status=0
run_engine_tests || status=1
two_server_passes \
  "default on PulseAudio (pulse and display tests)" pulseaudio --test-dir build/default -L 'pulse|display' -- \
  "asan on PulseAudio (pulse and display tests)" pulseaudio --test-dir build/asan -L 'pulse|display' || status=1
two_server_passes \
  "tsan on PulseAudio (audio ports, recorder and monitor)" pulseaudio --test-dir build/tsan -L pulse -E "$tsan_skip" -- \
  "default on PipeWire (pulse and display tests)" pipewire --test-dir build/default -L 'pulse|display' || status=1
run_fuzzers || status=1
exit $status
