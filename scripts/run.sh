#!/usr/bin/env bash
# Installs what is missing, builds songguo-mic and starts it; arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset app >/dev/null
cmake --build build/app --target songguo-mic
exec build/app/bin/songguo-mic "$@"
