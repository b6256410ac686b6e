#!/usr/bin/env bash
# Builds scrollwick and runs the input_server host. Without arguments it runs the demo scenario on
# the simulated bus; any arguments go to input_server (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake --preset default >/dev/null
cmake --build --preset default >/dev/null
exec build/default/bin/input_server "$@"
