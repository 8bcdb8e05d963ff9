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

# Every pass of the tests that need a server (an audio server and an X
# display of its own: scripts/test-servers.sh) waits on timers and on the
# program it drives most of the time, so each variant's passes start as
# soon as its build is done and run beside the next build. Tests that share
# a pass's sink or display run one at a time in it (a tone played by one
# would be heard by another); the tests of one variant on one server are
# split in two passes, those on the display and the others, that run side by
# side. What keeps a core busy runs at a lower priority, so that a pass's
# real-time audio and the program it drives get the CPU when they wake: the
# tests that need no server (some of them capture in real time too) and the
# fuzz targets below the passes, the builds below everything.
low() {
  nice -n 10 "$@"
}
lowest() {
  nice -n 19 "$@"
}
# Builds VARIANT, or only the targets named after it.
build() {
  local variant=$1
  shift
  lowest cmake --preset "$variant" >/dev/null
  lowest cmake --build "build/$variant" -j "$jobs" "$@"
}

# TakeFiles.NoFreeNumberAtAll walks every int on one thread: a minute of CPU
# under either sanitizer for nothing they could find (the search's edges,
# where an int could overflow, have a test of their own), so it runs in the
# default variant only.
walks_every_int='^TakeFiles.NoFreeNumberAtAll$'
# The Debian package and the checks of the source are the same whatever the
# variant: the default variant's run checks them. The loudness references of
# a minute or more are the same reading as the short ones, only longer.
asan_skip="$walks_every_int|^packaging\.|CheckFileReference.*/Case[345]"
# The sound player's output tests judge how long a tone sounded; under
# ThreadSanitizer on a loaded machine the player's thread is too slow to keep
# the server fed, so they run in the default and asan variants only. A
# file's check runs on one thread: nothing there for ThreadSanitizer.
tsan_skip="^(sound_player_output|long_take_playback_output)\$|$walks_every_int|CheckFile"
export TSAN_OPTIONS="suppressions=$PWD/tests/tsan.supp"
# The sanitizer variants run each GoogleTest binary that needs no server
# whole (tests/CMakeLists.txt): the tests left out of those runs are given
# to GoogleTest.
tsan_gtest_skip='-TakeFiles.NoFreeNumberAtAll:*CheckFile*'
asan_gtest_skip='-TakeFiles.NoFreeNumberAtAll:*CheckFileReference*/Case3*:*CheckFileReference*/Case4*:*CheckFileReference*/Case5*'

# Each pass and each run of the tests that need no server writes a log of
# its own, shown when everything has ended, in the order they started.
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT
runs=0
pids=()
# Starts `NAME COMMAND...` in the background, its output to the next log.
start() {
  local name=$1 log
  shift
  runs=$((runs + 1))
  log=$(printf '%s/%02d' "$logs" "$runs")
  echo "== $name" >"$log.title"
  {
    local started=$SECONDS status=0
    "$@" >"$log.out" 2>&1 || status=1
    echo "== $name ($((SECONDS - started)) s)" >"$log.title"
    exit $status
  } &
  pids+=($!)
}

# One pass of the server tests on SERVER, then ctest's arguments.
server_pass() {
  local server=$1
  shift
  SONGGUO_AUDIO_SERVER=$server bash scripts/test-servers.sh ctest --output-on-failure "$@"
}
# The passes of VARIANT on SERVER: the display tests in one, the other
# server tests in PARTS (every PARTS-th test in each), ctest's arguments
# after.
start_server_passes() {
  local variant=$1 server=$2 parts=$3 part
  shift 3
  start "$variant on $server (display tests)" server_pass "$server" --test-dir "build/$variant" -L display "$@"
  for ((part = 1; part <= parts; part++)); do
    start "$variant on $server (audio server tests, part $part of $parts)" server_pass "$server" \
      --test-dir "build/$variant" -L pulse -LE display -I "$part,,$parts" "$@"
  done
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
    echo "-- $name for $seconds s"
    low "$fuzzer" -max_total_time="$seconds" -print_final_stats=1 "$corpus" 2>&1 | tail -n 12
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
# The default variant's tests that need no server (they wait on timers and
# child processes half of the time: twice as many of them as cores run at
# once); then the benchmarks are built, not run, in the same build folder
# once nothing else uses it: a benchmark that no longer compiles shows here.
default_and_benchmarks() {
  local status=0
  low ctest --test-dir build/default --output-on-failure -j "$((2 * jobs))" -LE 'pulse|display' || status=1
  echo "-- build: benchmark programs"
  lowest cmake --build build/default --target bench_programs -j "$jobs" || status=1
  return $status
}

status=0
# The smallest builds first, so that their tests start early; the default
# variant's passes are the most, so it comes last and its passes run at the
# end with the cores the builds no longer take, its longest split in two. A
# variant that does not build runs no test.
if build tsan; then
  start "tsan on pulseaudio (audio ports, recorder and monitor)" server_pass pulseaudio --test-dir build/tsan \
    -L pulse -E "$tsan_skip"
  start "tsan (engines and audio ports)" env GTEST_FILTER="$tsan_gtest_skip" nice -n 10 \
    ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L engine -E "$tsan_skip"
else
  status=1
fi
if build fuzz --target fuzz_targets; then
  start "fuzz targets" run_fuzzers
else
  status=1
fi
if build asan; then
  start_server_passes asan pulseaudio 1 -E "$asan_skip"
  start "asan (every test that needs no server)" env GTEST_FILTER="$asan_gtest_skip" nice -n 10 \
    ctest --test-dir build/asan --output-on-failure -j "$jobs" -LE 'pulse|display|format' -E "$asan_skip"
else
  status=1
fi
if build default; then
  start_server_passes default pulseaudio 2
  start_server_passes default pipewire 1
  start "default (every test that needs no server) and the benchmark programs" default_and_benchmarks
else
  status=1
fi
for pid in "${pids[@]}"; do wait "$pid" || status=1; done

# Every log whole, each under its title.
all_logs() {
  for title in "$logs"/*.title; do
    cat "$title" "${title%.title}.out"
  done
}
all_logs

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
  all_logs | failure_summary
fi
exit $status
