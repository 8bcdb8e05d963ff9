#!/usr/bin/env bash
# Installs what is missing, builds songguo-mic and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset default >/dev/null
cmake --build build/default --target songguo-mic
exec build/default/src/app/songguo-mic "$@"
