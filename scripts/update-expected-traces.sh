#!/usr/bin/env bash
# Regenerates the expected traces of the examples from the current build, after a change that is
# meant to change them (review the diff before committing it).
#   scripts/update-expected-traces.sh [preset]    (default: the debug build)
# Every examples/NAME.scenario gets expected/NAME.trace; expected/NAME.jsonl is regenerated where
# it exists. Runs are dry, as the end-to-end tests run them.
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
cmake --build --preset "$preset" --target input_server scrollwick
host="build/$preset/bin/input_server"

for scenario in examples/*.scenario; do
  name="$(basename "$scenario" .scenario)"
  "$host" --dry-run "$scenario" >"examples/expected/$name.trace"
  echo "examples/expected/$name.trace"
  if [ -f "examples/expected/$name.jsonl" ]; then
    "$host" --dry-run --format json "$scenario" >"examples/expected/$name.jsonl"
    echo "examples/expected/$name.jsonl"
  fi
done
