#!/usr/bin/env bash
# The real program under a screen reader's eyes: a session bus and the
# accessibility bus of its own (at-spi-bus-launcher), the window on the test
# display with Qt's AT-SPI bridge on, and accessibility_tree.py (pyatspi, under
# the system's python) reading and pressing it, in the language of LOCALE
# (C.UTF-8 when not given: the texts as written).
#   accessibility_e2e.sh SONGGUO_MIC [LOCALE]
# Prints Qt Test's "SKIP   :" without the test display or the AT-SPI tools.
# Everything it starts is stopped by its pid.
set -euo pipefail

program=$1
locale=${2:-C.UTF-8}
here=$(cd "$(dirname "$0")" && pwd)
launcher=/usr/libexec/at-spi-bus-launcher
python=/usr/bin/python3 # the system's python, which has pyatspi

if [[ -z "${SONGGUO_TEST_DISPLAY:-}" ]]; then
  echo "SKIP   : needs the test display (run through scripts/test-servers.sh)"
  exit 0
fi
if [[ ! -x $launcher ]] || ! "$python" -c 'import pyatspi' 2>/dev/null; then
  echo "SKIP   : needs at-spi2-core and python3-pyatspi (scripts/setup.sh --test)"
  exit 0
fi

# shellcheck source=../../scripts/stop-processes.sh
source "$(dirname "${BASH_SOURCE[0]}")/../../scripts/stop-processes.sh"
begin_work_folder songguo-a11y

# A home of the program's own: its takes, settings and spool stay here.
home=$work/home
mkdir -p "$home/tmp" "$work/runtime"
chmod 700 "$work/runtime"
export HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
  XDG_STATE_HOME=$home/.local/state XDG_CACHE_HOME=$home/.cache TMPDIR=$home/tmp \
  XDG_RUNTIME_DIR=$work/runtime
# The link's address goes to a file, not to a browser.
cat >"$work/browser" <<EOF
#!/bin/sh
printf '%s\n' "\$1" >"$work/link"
EOF
chmod +x "$work/browser"
export BROWSER=$work/browser

bus=$(dbus-daemon --session --fork --nopidfile --print-address=1 --print-pid=1 --address="unix:path=$work/bus")
pids+=("${bus##*$'\n'}")
export DBUS_SESSION_BUS_ADDRESS=${bus%%$'\n'*}
"$launcher" --launch-immediately >"$work/launcher.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do
  dbus-send --session --print-reply --dest=org.a11y.Bus /org/a11y/bus org.a11y.Bus.GetAddress >/dev/null 2>&1 && break
  sleep 0.1
done

# The window's language comes from these alone (LANGUAGE would come first).
env -u LANGUAGE LC_ALL="$locale" LANG="$locale" \
  QT_QPA_PLATFORM=xcb QT_ACCESSIBILITY=1 QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  "$program" --input sine:440 >"$work/program.log" 2>&1 &
pids+=($!)
window=$!

set +e
"$python" "$here/accessibility_tree.py" "$home" "$work/link" "$locale"
status=$?
kill -TERM "$window"
wait "$window"
ended=$?
set -e
if ((ended != 0)); then
  echo "FAIL songguo-mic ended with $ended after SIGTERM; it wrote:"
  cat "$work/program.log"
  status=1
fi
exit $status
