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
build() {
  cmake --preset "$1" >/dev/null
  cmake --build "build/$1" -j "$jobs"
}
# The fuzz targets are built later, beside the server tests.
for preset in default asan tsan; do
  build "$preset"
done

# Tests that need no server run in parallel. Tests that share an audio
# server's sink or an X display run one at a time on it (a tone played by one
# would be heard by another), but each pass of them gets servers of its own
# (scripts/test-servers.sh), so several passes run side by side. The default
# variant's tests wait on timers and child processes half of the time: twice
# as many of them as cores run at once.
run_engine_tests() {
  local status=0
  echo "== ctest: default (every test that needs no server)"
  ctest --test-dir build/default --output-on-failure -j "$((2 * jobs))" -LE 'pulse|display' || status=1
  echo "== ctest: asan (every test that needs no server)"
  ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE 'pulse|display|format' -E "$asan_skip" || status=1
  echo "== ctest: tsan (engines and audio ports)"
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L engine -E "$tsan_skip" || status=1
  return $status
}

# TakeFiles.NoFreeNumberAtAll walks every int on one thread: a minute of CPU
# under either sanitizer for nothing they could find (the search's edges,
# where an int could overflow, have a test of their own), so it runs in the
# default variant only.
walks_every_int='^TakeFiles.NoFreeNumberAtAll$'
# The Debian package and the checks of the source are the same whatever the
# variant: the default variant's run checks them.
asan_skip="$walks_every_int|^packaging.install_and_deb\$"
# The sound player's output tests judge how long a tone sounded; under
# ThreadSanitizer on a loaded machine the player's thread is too slow to keep
# the server fed, so they run in the default and asan variants only.
tsan_skip="^(sound_player_output|long_take_playback_output)\$|$walks_every_int"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp"

# One pass of the server tests: NAME, the audio server, then ctest's
# arguments. Its output goes to a log of its own, shown when every pass has
# ended; passes are numbered in the order they are shown.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
passes=0
server_pass() {
  local name=$1 server=$2
  shift 2
  local log started=$SECONDS status=0
  passes=$((passes + 1))
  log=$logs/$(printf '%02d' "$passes")
  SONGGUO_AUDIO_SERVER=$server bash scripts/test-servers.sh ctest --output-on-failure "$@" \
    >"$log.out" 2>&1 || status=1
  echo "== ctest: $name ($((SECONDS - started)) s)" >"$log.title"
  return $status
}

# Runs each given function (a series of passes) side by side with the
# others, then shows every pass's log whole.
side_by_side() {
  local pids=() status=0
  for series in "$@"; do
    passes=$((passes + 10))
    "$series" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  pass_logs
  return $status
}

# Every pass's log, each under its title.
pass_logs() {
  for title in "$logs"/*.title; do
    cat "$title" "${title%.title}.out"
  done
}

# Three series of passes of about five minutes each.
asan_on_pulseaudio() {
  server_pass "asan on PulseAudio (pulse and display tests)" pulseaudio --test-dir build/asan -L 'pulse|display'
}
default_on_pulseaudio() {
  server_pass "default on PulseAudio (pulse and display tests)" pulseaudio --test-dir build/default -L 'pulse|display'
}
pipewire_then_tsan() {
  local status=0
  server_pass "default on PipeWire (pulse and display tests)" pipewire --test-dir build/default -L 'pulse|display' ||
    status=1
  server_pass "tsan on PulseAudio (audio ports, recorder and monitor)" pulseaudio --test-dir build/tsan -L pulse \
    -E "$tsan_skip" || status=1
  return $status
}

# The fuzz step uses one minute of CPU, shared evenly by the targets (the long
# runs are in docs/PERFORMANCE.md); each runs on one core, so $jobs of them
# run at a time. A crash or a broken invariant (abort) fails the run.
fuzz_one() {
  local fuzzer=$1 seconds=$2 name corpus status=0
  name=$(basename "$fuzzer")
  corpus=$(mktemp -d)
  cp tests/fuzz/corpus/"${name#fuzz_}"/* "$corpus"/ 2>/dev/null || true
  {
    echo "== fuzz: $name for $seconds s"
    "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
  } >"$logs/fuzz-$name" || status=1
  rm -rf "$corpus"
  return $status
}
run_fuzzers() {
  local fuzzers=(build/fuzz/tests/fuzz/fuzz_*) pids=() status=0
  local seconds=$((60 / ${#fuzzers[@]}))
  for fuzzer in "${fuzzers[@]}"; do
    [[ -x "$fuzzer" ]] || continue
    if ((${#pids[@]} == jobs)); then
      wait "${pids[0]}" || status=1
      pids=("${pids[@]:1}")
    fi
    fuzz_one "$fuzzer" "$seconds" &
    pids+=($!)
  done
  for pid in "${pids[@]}"; do wait "$pid" || status=1; done
  cat "$logs"/fuzz-*
  return $status
}

# The tests that need no server, then the benchmarks' build and the fuzz
# targets' build and runs, go beside the server passes on the CPU those leave
# idle: in the idle scheduling class they never delay a pass's real-time
# audio or its program.
{
  chrt --idle --pid 0 "$BASHPID" || true
  status=0
  run_engine_tests || status=1
  # The benchmarks are built, not run: a benchmark that no longer compiles
  # shows here.
  echo "== build: benchmark programs"
  cmake --build build/default --target bench_programs -j "$jobs" || status=1
  echo "== build: fuzz"
  if build fuzz; then
    run_fuzzers || status=1
  else
    status=1
  fi
  exit $status
} >"$logs/no-server" 2>&1 &
no_server_pid=$!
status=0
side_by_side asan_on_pulseaudio default_on_pulseaudio pipewire_then_tsan || status=1
wait "$no_server_pid" || status=1
cat "$logs/no-server"

# What failed, once more at the very end, under the heading of its pass: a
# reader who sees only the tail of a long run still learns which tests broke
# and where (Qt Test's FAIL! and Loc: lines, GoogleTest's failure lines).
failure_summary() {
  awk 'function heading() { if (section != shown) print section; shown = section }
       /^== /{section = $0}
       /The following tests FAILED/{listing = 1; heading(); next}
       listing && /^[[:space:]]+[0-9]+ - /{print; next}
       {listing = 0}
       /^==[0-9]+== ?(ERROR|ABORTING)|^SUMMARY: |^test-servers.sh: /{heading(); print}
       /^FAIL!  : |^   Loc: |: Failure$|^\[  FAILED  \] .*\)$/{heading(); print}'
}
if ((status != 0)); then
  echo "== failed"
  { pass_logs; cat "$logs/no-server"; } | failure_summary
fi
exit $status
