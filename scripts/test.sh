#!/usr/bin/env bash
# Builds and runs the whole test suite with one preset (default: the debug build).
set -euo pipefail
cd "$(dirname "$0")/.."
preset="${1:-default}"
scripts/install-deps.sh
# In CI (where $CI is set, as CI services and .ci/run do) a warning fails the build.
configure=()
if [[ -n "${CI:-}" ]]; then configure+=(-DSCROLLWICK_WERROR=ON); fi
cmake --preset "$preset" "${configure[@]}" >/dev/null
cmake --build --preset "$preset"
if ctest --preset "$preset"; then exit 0; fi

# The failures' own output again, last, where a reader of only the log's end still sees it.
log="build/$preset/Testing/Temporary/LastTest.log"
failed="build/$preset/Testing/Temporary/LastTestsFailed.log"
if [[ -f "$log" && -f "$failed" ]]; then
  while IFS=: read -r _ name; do
    echo "=== output of $name"
    awk -v name="$name" '
      $0 ~ "Testing: " name "$" { on = 1 }
      on { print }
      on && index($0, "\"" name "\" end time") { exit }' "$log" | tail -n 80
  done < "$failed"
fi
exit 1
