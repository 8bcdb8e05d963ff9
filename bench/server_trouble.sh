#!/bin/bash
# The window under sound-server trouble: hot-plug follow time (median of 10)
# and the longest stall of the window's thread (a 10 ms probe timer's
# lateness) while the input in use is unloaded, the server is frozen, and
# (PulseAudio) the server is killed and started again.
#   bench/server_trouble.sh [build-dir]          (default: build/default)
#   SONGGUO_AUDIO_SERVER=pipewire bench/server_trouble.sh
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$here/build/default}
cmake --build "$build" --target server_trouble_probe >/dev/null
QT_QPA_PLATFORM=xcb exec bash "$here/scripts/test-servers.sh" "$build/bench/server_trouble_probe"
