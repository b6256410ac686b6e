#!/usr/bin/env bash
# Builds the release preset and runs every benchmark and the long endurance run, printing the table
# of figures that bench/README.md records (Markdown, on standard output; a copy goes to
# build/release/bench-figures.md). Google Benchmark's own output goes to
# build/release/bench-report-cost.log.
#
#   scripts/bench.sh           the figures as recorded, about six to seven minutes
#   scripts/bench.sh --quick   short runs, about a minute, to see that everything works
set -euo pipefail
cd "$(dirname "$0")/.."

quick=()
endurance_seconds=60
case "${1:-}" in
  "") ;;
  --quick)
    quick=(--quick)
    endurance_seconds=10
    ;;
  *)
    echo "usage: scripts/bench.sh [--quick]" >&2
    exit 2
    ;;
esac

scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release >&2

bin=build/release/bin
figures=build/release/bench-figures.md

# A run that misses its bar says so in its table and exits non-zero; the rest still run, and the
# script's own status says that one failed.
failed="$(mktemp)"
trap 'rm -f "$failed"' EXIT
run() {
  echo "== $*" >&2
  if ! "$@"; then
    echo "$(basename "$1")" >>"$failed"
    echo "== failed: $*" >&2
  fi
}

{
  echo "## Figures"
  echo
  commit=$(git rev-parse --short HEAD 2>/dev/null || echo unknown)
  echo "Measured $(date -u '+%Y-%m-%d %H:%M UTC') at commit $commit" \
    "with \`scripts/bench.sh${quick[*]:+ ${quick[*]}}\`."
  echo "Machine: $(nproc) CPUs, $(grep -m1 'model name' /proc/cpuinfo | sed 's/.*: //')," \
    "Linux $(uname -r), load average $(cut -d' ' -f1-3 /proc/loadavg) at the start."
  echo
  run "$bin/scrollwick_bench_report_cost" "${quick[@]}" 2>build/release/bench-report-cost.log
  run "$bin/scrollwick_bench_latency" "${quick[@]}" --section latency
  run "$bin/scrollwick_bench_latency" "${quick[@]}" --section scale
  run "$bin/scrollwick_bench_latency" "${quick[@]}" --section scale --cpus 2
  run "$bin/scrollwick_bench_latency" "${quick[@]}" --section host --cpus 2
  run "$bin/scrollwick_bench_rest" "${quick[@]}"
  if [ -x "$bin/scrollwick_bench_evdev" ]; then
    run "$bin/scrollwick_bench_evdev" "${quick[@]}"
  fi
  run "$bin/scrollwick_bench_memory"
  run "$bin/scrollwick_bench_host_memory"
  # Delivery to the virtual pointer, where the build has it (libevdev, libxkbcommon).
  if [ -x "$bin/scrollwick_bench_uinput_cost" ]; then
    run "$bin/scrollwick_bench_uinput_cost" "${quick[@]}"
    run "$bin/scrollwick_bench_uinput_end_to_end" "${quick[@]}"
  fi
  # The host's whole path from evdev nodes to the virtual pointer and the trace, where the build
  # has the evdev backend and uinput delivery.
  if [ -x "$bin/scrollwick_bench_host_path" ]; then
    run "$bin/scrollwick_bench_host_path" "${quick[@]}"
  fi
  run "$bin/scrollwick_endurance" --seconds "$endurance_seconds" --table
} | tee "$figures"
if [ -s "$failed" ]; then
  echo "bench.sh: these runs missed their bar: $(sort -u "$failed" | tr '\n' ' ')" >&2
  exit 1
fi
