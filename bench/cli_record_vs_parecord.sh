#!/usr/bin/env bash
# Whole-process cost of recording: `songguo-mic record --seconds S` beside
# `parecord` for S seconds of the same source (the default input of the test
# server, with a stereo 1 kHz tone playing into its sink), in one run.
# Prints user and system CPU seconds and peak RSS of each, alternating the two
# RUNS times (default 3), then the medians and the ratios songguo-mic /
# parecord of CPU and of peak RSS.
#
#   bash scripts/test-servers.sh bash bench/cli_record_vs_parecord.sh [BINARY] [RUNS] [SECONDS] [LATENCY]
#
# BINARY: a program that runs the terminal commands (default: the first of
# build/default/bin/songguo-mic and build/default/tests/cli/songguo-cli
# that knows `record`). SECONDS: the length of each take (default 10).
# parecord gets --latency-msec=LATENCY (default 20: the fragment of the
# stream of a take that is saved, so both wake up as often) and runs as long
# (wall time) as songguo-mic ran in the same round: `record --seconds S`
# counts seconds of sound, and a server that starts the stream late makes it
# run longer.
set -euo pipefail
cd "$(dirname "$0")/.."
[[ -n "${PULSE_SERVER:-}" ]] || { echo "run me under scripts/test-servers.sh" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (package time)" >&2; exit 2; }

binary=${1:-}
if [[ -z "$binary" ]]; then
  for candidate in build/default/bin/songguo-mic build/default/tests/cli/songguo-cli; do
    if [[ -x "$candidate" ]] && "$candidate" --help 2>/dev/null | grep -q 'record FILE.wav'; then
      binary=$candidate
      break
    fi
  done
fi
[[ -n "$binary" ]] || { echo "no built program with the record command; pass its path" >&2; exit 2; }
runs=${2:-3}
seconds=${3:-10}
latency=${4:-20}

work=$(mktemp -d)
tone_pid=""
cleanup() {
  [[ -n "$tone_pid" ]] && kill -- "-$tone_pid" 2>/dev/null || true  # the tone's own process group
  [[ -n "$tone_pid" ]] && wait "$tone_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

# The tone plays longer than every run together; setsid gives it a group of its own.
total=$(( (seconds + 8) * runs * 2 + 5 ))
setsid bash -c "sox -q -n -c 2 -r 44100 -b 16 -t wav - synth $total sine 1000 gain -6 | paplay" &
tone_pid=$!
sleep 1

measure() {  # NAME OUTPUT.wav COMMAND... -> appends "user sys maxrss_kb wall_s seconds_in_file" to $work/NAME
  local name=$1 file=$2
  shift 2
  /usr/bin/time -f '%U %S %M %e' -o "$work/time" "$@" >/dev/null 2>&1 || true
  local length
  length=$(soxi -D "$file" 2>/dev/null || echo 0)
  # The last line: time puts a note about the exit status above it.
  echo "$(tail -n 1 "$work/time") $length" >>"$work/$name"
  rm -f "$file"
}

for ((i = 1; i <= runs; i++)); do
  measure songguo "$work/a.wav" "$binary" record "$work/a.wav" --seconds "$seconds"
  wall=$(tail -n 1 "$work/songguo" | awk '{print $4}')
  measure parecord "$work/b.wav" timeout -s INT "$wall" parecord --latency-msec="$latency" --channels=2 --rate=44100 \
    --format=s16le --file-format=wav "$work/b.wav"
done

median() {  # COLUMN FILE
  sort -g -k"$1","$1" "$2" | awk -v c="$1" '{v[NR]=$c} END {print v[int((NR+1)/2)]}'
}

echo "record ${seconds} s, 2 ch 44100 Hz 16 bit, $runs runs each (alternating); parecord --latency-msec=$latency; binary: $binary"
printf '%-10s %4s %9s %9s %9s %13s %8s %10s\n' program run user_s sys_s cpu_s peak_rss_kb wall_s file_s
for name in songguo parecord; do
  n=0
  while read -r user sys rss wall length; do
    n=$((n + 1))
    printf '%-10s %4d %9.2f %9.2f %9.2f %13d %8.2f %10.2f\n' "$name" "$n" "$user" "$sys" \
      "$(awk -v u="$user" -v s="$sys" 'BEGIN {print u + s}')" "$rss" "$wall" "$length"
  done <"$work/$name"
  awk '{print $1 + $2, $3}' "$work/$name" >"$work/$name.cpu"
done
cpu_a=$(median 1 "$work/songguo.cpu"); cpu_b=$(median 1 "$work/parecord.cpu")
rss_a=$(median 2 "$work/songguo.cpu"); rss_b=$(median 2 "$work/parecord.cpu")
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {if (b > 0) printf "%.2f", a / b; else print "n/a"}'; }
echo "median CPU: songguo-mic ${cpu_a} s, parecord ${cpu_b} s"
echo "median peak RSS: songguo-mic ${rss_a} kB, parecord ${rss_b} kB"
echo "ratios songguo-mic / parecord: CPU $(ratio "$cpu_a" "$cpu_b"), peak RSS $(ratio "$rss_a" "$rss_b")"
