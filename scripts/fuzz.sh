#!/usr/bin/env bash
# Builds the libFuzzer targets and runs each for a bounded time on a copy of its seed corpus
# (fuzz/corpus/NAME for NAME_fuzzer). Fails on any crash, leak or sanitizer report.
# Usage: scripts/fuzz.sh [SECONDS_PER_TARGET]
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-30}"
scripts/install-deps.sh
# In CI (where $CI is set) a warning fails the build, as in scripts/test.sh.
configure=()
if [[ -n "${CI:-}" ]]; then configure+=(-DSCROLLWICK_WERROR=ON); fi
cmake --preset fuzz "${configure[@]}" >/dev/null
cmake --build --preset fuzz

# The whole-add-on fuzzers make a boot directory, a settings file and a log for every input: in
# memory that costs nothing, on a busy disk it can cost more than the input itself.
if [ -d /dev/shm ] && [ -w /dev/shm ]; then export TMPDIR=/dev/shm; fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for fuzzer in build/fuzz/bin/*_fuzzer; do
  name=$(basename "$fuzzer" _fuzzer)
  mkdir -p "$work/$name"
  [ -d "fuzz/corpus/$name" ] && cp -r "fuzz/corpus/$name/." "$work/$name/"
  # The example scenarios are real scripts: good seeds for both fuzzers of scripts, which share the
  # dictionary of scenario words.
  options=()
  case "$name" in
    script_parser | scenario)
      cp examples/*.scenario "$work/$name/"
      options+=(-dict=fuzz/scenario.dict)
      ;;
  esac
  echo "=== fuzzing $name for ${seconds}s"
  # Standard output is closed: the add-on prints a line there for each browser command.
  "$fuzzer" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -close_fd_mask=1 -artifact_prefix="$work/" "${options[@]}" \
    "$work/$name" 2>"$work/$name.log" || {
    tail -n 60 "$work/$name.log"
    echo "fuzzer $name found a problem" >&2
    exit 1
  }
  grep -E '^#[0-9]+[[:space:]]+DONE' "$work/$name.log" || true
  grep -E '^stat::number_of_executed_units' "$work/$name.log" || true
done
