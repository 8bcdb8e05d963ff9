#!/usr/bin/env bash
# `songguo-mic check FILE.wav` on a 60-minute take (2 ch, 44.1 kHz, 16 bit)
# against `ffmpeg -af ebur128=peak=true -f null -` on the same file: wall
# time, CPU time and peak RSS of each, alternating, in one run. The take is
# speech-like: a tone in bursts over a quiet broadband room tone.
#   bash bench/check_file_vs_ffmpeg.sh [BUILD_DIR] [MINUTES] [ROUNDS]
set -euo pipefail

build=${1:-build/default}
minutes=${2:-60}
rounds=${3:-2}
program="$build/bin/songguo-mic"
[[ -x "$program" ]] || { echo "check_file_vs_ffmpeg.sh: $program not built" >&2; exit 2; }

work=$(mktemp -d /tmp/check-file.XXXXXX)
trap 'rm -rf "$work"' EXIT
seconds=$((minutes * 60))
sox -n -r 44100 -c 2 -b 16 "$work/burst.wav" synth 0.7 sine 440 gain -12 pad 0 0.5
sox "$work/burst.wav" "$work/bursts.wav" repeat $((seconds * 10 / 12))
sox -n -r 44100 -c 2 -b 16 "$work/room.wav" synth "$seconds" whitenoise gain -62
sox -m "$work/bursts.wav" "$work/room.wav" "$work/take.wav" trim 0 "$seconds"
rm "$work/burst.wav" "$work/bursts.wav" "$work/room.wav"
echo "take: $(stat -c %s "$work/take.wav") bytes, $minutes min, 2 ch / 44100 Hz / 16 bit"

measure() {
  local name=$1
  shift
  /usr/bin/time -f "%e %U %S %M" -o "$work/time" "$@" >/dev/null 2>"$work/err" || true
  read -r wall user sys rss <"$work/time"
  awk -v n="$name" -v w="$wall" -v u="$user" -v s="$sys" -v r="$rss" \
    'BEGIN { printf "%-12s wall %7.2f s  cpu %7.2f s  peak RSS %7.1f MB\n", n, w, u + s, r / 1024 }'
  echo "$wall" >>"$work/$name.walls"
}
for ((round = 1; round <= rounds; ++round)); do
  # Both read the file from the page cache: the first run warms it.
  cat "$work/take.wav" >/dev/null
  measure check "$program" check "$work/take.wav" --json
  measure ffmpeg ffmpeg -nostats -hide_banner -i "$work/take.wav" -af ebur128=peak=true -f null -
done
"$program" check "$work/take.wav"
best() { sort -n "$1" | head -n 1; }
awk -v c="$(best "$work/check.walls")" -v f="$(best "$work/ffmpeg.walls")" \
  'BEGIN { printf "best wall time: check %.2f s, ffmpeg %.2f s, ratio %.2f\n", c, f, c / f }'
