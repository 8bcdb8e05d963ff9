#!/usr/bin/env bash
# The window on Wayland, as in a GNOME session of Debian 12: a headless weston
# with a private runtime folder, no X display. The real program must choose
# Wayland itself (no QT_QPA_PLATFORM), without a word about xcb, and end on
# SIGTERM; then the window's Wayland tests run in-process.
#   wayland_e2e.sh SONGGUO_MIC WAYLAND_WINDOW_TESTS
# Prints Qt Test's "SKIP   :" without weston or Qt's Wayland plugin. Every
# process it starts is stopped by its pid.
set -euo pipefail

program=$1
window_tests=$2

if ! command -v weston >/dev/null; then
  echo "SKIP   : needs weston (scripts/setup.sh --test)"
  exit 0
fi
plugins=$(qtpaths6 --query QT_INSTALL_PLUGINS 2>/dev/null || echo /usr/lib/x86_64-linux-gnu/qt6/plugins)
if [[ ! -e $plugins/platforms/libqwayland-generic.so ]]; then
  echo "SKIP   : needs Qt's Wayland platform plugin (qt6-wayland)"
  exit 0
fi

# shellcheck source=../../scripts/stop-processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/stop-processes.sh"
begin_work_folder songguo-wayland

mkdir -p "$work/runtime" "$work/home/tmp"
chmod 700 "$work/runtime"
export XDG_RUNTIME_DIR=$work/runtime
weston --backend=headless-backend.so --socket=wl-test --idle-time=0 >"$work/weston.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  [[ -S $XDG_RUNTIME_DIR/wl-test ]] && break
  sleep 0.05
done
if [[ ! -S $XDG_RUNTIME_DIR/wl-test ]]; then
  echo "FAIL weston did not start:"
  cat "$work/weston.log"
  exit 1
fi
unset DISPLAY QT_QPA_PLATFORM
export WAYLAND_DISPLAY=wl-test
home=$work/home
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache TMPDIR=$home/tmp

status=0
fail() {
  echo "FAIL $*"
  status=1
}

# The program picks the platform itself. WAYLAND_DEBUG lists the requests it
# sends: a buffer attached to a surface is a frame shown, and the frames after
# the first are the monitoring's bars being redrawn.
WAYLAND_DEBUG=client "$program" --input sine:440 >"$work/program.out" 2>"$work/program.err" &
window=$!
pids+=("$window")
frames_shown() { grep -c 'wl_surface@[0-9]*\.attach(wl_buffer' "$work/program.err" 2>/dev/null || true; }
for _ in $(seq 200); do
  (($(frames_shown) >= 3)) && break
  kill -0 "$window" 2>/dev/null || break
  sleep 0.05
done
(($(frames_shown) >= 3)) || fail "songguo-mic showed $(frames_shown) frames, not a first frame and two of bars"
if ! kill -0 "$window" 2>/dev/null; then
  fail "songguo-mic ended on its own"
else
  grep -q libqwayland "/proc/$window/maps" || fail "songguo-mic did not load Qt's Wayland plugin"
  grep -q libqxcb "/proc/$window/maps" && fail "songguo-mic loaded the xcb plugin"
  kill -TERM "$window"
fi
set +e
wait "$window"
ended=$?
set -e
((ended == 0)) || fail "songguo-mic ended with $ended after SIGTERM"
if grep -v '^\[' "$work/program.err" | grep -qi xcb; then
  fail "songguo-mic spoke of xcb"
fi
if ((status != 0)); then
  grep -v '^\[' "$work/program.err"
fi
echo "songguo-mic on Wayland: ended with $ended after SIGTERM"

QT_QPA_PLATFORM=wayland "$window_tests" || status=1
exit $status
