#!/usr/bin/env bash
# Runs the host's whole-path benchmark several times and prints the range of every figure over the
# runs (bench/host_path/ranges.py), every run's losses and beats not sent listed. Each run's own
# tables land in build/release/host-path-runs/run-N.md (or the folder SCROLLWICK_RUNS_DIR names).
# Real-time scheduling needs root.
#
#   scripts/bench-host-path.sh [--runs N] [benchmark options ...]
#
# Without options the benchmark runs on two CPUs (--cpus 2) with its default cases.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5
if [ "${1:-}" = "--runs" ]; then
  if ! [[ "${2:-}" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: scripts/bench-host-path.sh [--runs N] [benchmark options ...]" >&2
    exit 2
  fi
  runs=$2
  shift 2
fi
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--cpus 2)

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release >&2

out=${SCROLLWICK_RUNS_DIR:-build/release/host-path-runs}
rm -rf "$out"
mkdir -p "$out"
failed=0
for run in $(seq 1 "$runs"); do
  echo "== run $run of $runs, load average $(cut -d' ' -f1-3 /proc/loadavg)" >&2
  build/release/bin/scrollwick_bench_host_path "${options[@]}" >"$out/run-$run.md" || failed=1
done
echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') at commit $(git rev-parse --short HEAD)," \
  "load average $(cut -d' ' -f1-3 /proc/loadavg) at the end: scrollwick_bench_host_path ${options[*]}"
echo
bench/host_path/ranges.py "$out"/run-*.md
exit "$failed"
