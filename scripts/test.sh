#!/usr/bin/env bash
# Installs what is missing, builds every variant (normal, asan, tsan, fuzz)
# and runs every test with ctest against a private PulseAudio server and X
# display that this script starts and stops itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh --test

jobs=$(nproc)
for preset in default asan tsan fuzz; do
  cmake --preset "$preset" >/dev/null
  cmake --build "build/$preset" -j "$jobs"
done

run_all() {
  local status=0
  echo "== ctest: default (every test)"
  ctest --test-dir build/default --output-on-failure -j "$jobs" || status=1
  echo "== ctest: asan (every test)"
  ctest --test-dir build/asan --output-on-failure -j "$jobs" || status=1
  echo "== ctest: tsan (engines and audio ports)"
  ctest --test-dir build/tsan --output-on-failure -j "$jobs" -L engine || status=1
  for fuzzer in build/fuzz/tests/fuzz/fuzz_*; do
    [[ -x "$fuzzer" ]] || continue
    name=$(basename "$fuzzer")
    corpus=$(mktemp -d)
    cp tests/fuzz/corpus/"${name#fuzz_}"/* "$corpus"/ 2>/dev/null || true
    echo "== fuzz: $name for 60 s"
    "$fuzzer" -max_total_time=60 -print_final_stats=1 "$corpus" 2>&1 | tail -n 12 || status=1
    rm -rf "$corpus"
  done
  return $status
}

export -f run_all
export jobs
bash scripts/test-servers.sh bash -c run_all
