#!/usr/bin/env bash
# Builds what the demo needs (the input_server host and the scrollwick add-on) and runs the host.
# Without arguments it runs the demo scenario on the simulated bus; any arguments go to
# input_server (try --help).
set -euo pipefail
cd "$(dirname "$0")/.."
step() { printf 'demo: %s\n' "$*" >&2; }
step "checking the build dependencies"
scripts/install-deps.sh
step "configuring build/default"
cmake --preset default >/dev/null
step "building input_server and the add-on"
cmake --build --preset default --target input_server scrollwick
step "running: build/default/bin/input_server $*"
exec build/default/bin/input_server "$@"
