#!/usr/bin/env bash
# Screenshots of the window in each of its languages, frame included, for
# the README: docs/screenshot.png (the texts as written, simplified
# Chinese), docs/screenshot-zh_TW.png and docs/screenshot-en.png. The window
# listens to a 440 Hz sine, so its canvas shows bars.
#   scripts/test-servers.sh scripts/screenshots.sh [SONGGUO_MIC]
# SONGGUO_MIC defaults to build/default/bin/songguo-mic. Needs the test
# display (Xvfb with openbox), xdotool and ImageMagick's import.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
program=${1:-$here/build/default/bin/songguo-mic}
if [[ -z "${DISPLAY:-}" ]]; then
  echo "screenshots.sh: no display; run it through scripts/test-servers.sh" >&2
  exit 1
fi
work=$(mktemp -d /tmp/songguo-shots.XXXXXX)
window_pid=
stop_window() {
  if [[ -n "$window_pid" ]]; then
    kill -TERM "$window_pid" 2>/dev/null || true
    wait "$window_pid" 2>/dev/null || true
  fi
  window_pid=
}
trap 'stop_window; rm -rf "$work"' EXIT

# shot LOCALE TITLE FILE
shot() {
  local locale=$1 title=$2 file=$3
  mkdir -p "$work/$locale/tmp"
  HOME=$work/$locale TMPDIR=$work/$locale/tmp XDG_CONFIG_HOME=$work/$locale/.config \
    XDG_DATA_HOME=$work/$locale/.local/share env -u LANGUAGE LC_ALL="$locale" LANG="$locale" \
    "$program" --input sine:440 >"$work/$locale.log" 2>&1 &
  window_pid=$!
  local id=
  # Compared as text: xdotool's regular expressions miss some Chinese titles.
  for _ in $(seq 100); do
    for candidate in $(xdotool search --pid "$window_pid" 2>/dev/null); do
      [[ "$(xdotool getwindowname "$candidate" 2>/dev/null)" == "$title" ]] && id=$candidate
    done
    [[ -n "$id" ]] && break
    sleep 0.1
  done
  [[ -n "$id" ]] || { echo "screenshots.sh: no window titled $title under $locale" >&2; cat "$work/$locale.log" >&2; exit 1; }
  sleep 2 # the bars of a few ticks
  import -window "$id" -frame "$file"
  echo "$file"
  stop_window
}

shot C.UTF-8 "松果麦克风测试 录音机" "$here/docs/screenshot.png"
shot zh_TW.UTF-8 "松果麥克風測試 錄音機" "$here/docs/screenshot-zh_TW.png"
shot en_US.UTF-8 "Songguo Mic Test Recorder" "$here/docs/screenshot-en.png"
