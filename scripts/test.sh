#!/usr/bin/env bash
# Installs what is missing, builds every variant (normal, asan, tsan, fuzz)
# and runs every test with ctest against a private PulseAudio server and X
# display that this script starts and stops itself; then the tests of the
# normal build that use the audio server or the display run a second time
# against a private PipeWire server. The package is checked with lintian by
# the ctest packaging.install_and_deb.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

jobs=$(nproc)
for preset in default asan tsan fuzz; do
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs"
done

# Tests that share the audio server's sink or the X display run one at a
# time (a tone played by one would be heard by another); the rest in parallel.
run_ctest() {
  local dir=$1
  shift
  local status=0
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -LE 'pulse|display' "$@" || status=1
  ctest --test-dir "$dir" --output-on-failure -L 'pulse|display' "$@" || status=1
  return $status
}

run_all() {
  set -o pipefail
  local status=0
  echo "== ctest: default (every test)"
  run_ctest build/default || status=1
  echo "== ctest: asan (every test)"
  run_ctest build/asan || status=1
  # The sound player's output tests judge how long a tone sounded; under
  # ThreadSanitizer on a loaded machine the player's thread is too slow to
  # keep the server fed, so they run in the default and asan variants only.
  # TakeFiles.NoFreeNumberAtAll walks every int on one thread: minutes under
  # ThreadSanitizer for nothing it could find.
  local tsan_skip='^(sound_player_output|long_take_playback_output|TakeFiles.NoFreeNumberAtAll)$'
  local -x TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp"
  echo "== ctest: tsan (engines and audio ports)"
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L engine -E "$tsan_skip" || status=1
  echo "== ctest: tsan (audio ports, recorder and monitor on the real server)"
  ctest --test-dir build/tsan --output-on-failure -L pulse -E "$tsan_skip" || status=1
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

export -f run_all run_ctest
export jobs
status=0
bash scripts/test-servers.sh bash -c run_all || status=1

echo "== ctest: default against PipeWire (pulse and display tests)"
started=$SECONDS
SONGGUO_AUDIO_SERVER=pipewire bash scripts/test-servers.sh \
  ctest --test-dir build/default --output-on-failure -L 'pulse|display' || status=1
echo "== PipeWire pass took $((SECONDS - started)) s"
exit $status
