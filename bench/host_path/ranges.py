#!/usr/bin/env python3
"""Ranges over several runs of scrollwick_bench_host_path.

Reads the Markdown that each run printed (one file per run) and prints, per trace mode, mouse
count and rate, the range over the runs of each path's CPU per report, its ratio against the bare
path of the same run, its p99 and the p99's ratio against the bare path's (each with its median
from three runs up), with every run's losses and beats not sent listed, so that no run is left out
of a figure.

    bench/host_path/ranges.py RUN.md [RUN.md ...]
"""
import collections
import statistics
import sys


def path_kind(name):
    if name.startswith("input_server process"):
        return "process"
    if name.startswith("bare"):
        return "bare"
    return "in-process"


def read_runs(files):
    """{(trace, mice, rate): {run: {kind: row}}}, rows as {column: text}."""
    cases = collections.defaultdict(lambda: collections.defaultdict(dict))
    for run, name in enumerate(files):
        trace, header = None, None
        with open(name, encoding="utf-8") as text:
            for line in text:
                if line.startswith("#"):
                    trace = "none" if "--trace none" in line else "pipe"
                    header = None
                    continue
                if not line.startswith("|"):
                    continue
                cells = [cell.strip() for cell in line.strip().strip("|").split("|")]
                if cells[0] == "path":
                    header = cells
                    continue
                if header is None or set(cells[0]) <= set("-: "):
                    continue
                row = dict(zip(header, cells))
                key = (trace, int(row["mice"]), int(row["reports/s per mouse"]))
                cases[key][run][path_kind(row["path"])] = row
    return cases


def number(row, prefix):
    for column, value in row.items():
        if column.startswith(prefix):
            return float(value.replace("*", "").replace("×", "").strip() or "nan")
    raise KeyError(prefix)


def span(values, digits, unit=""):
    """The range, and the median where there are three values or more."""
    if not values:
        return ""
    low, high = min(values), max(values)
    text = f"{low:.{digits}f}" if low == high else f"{low:.{digits}f}–{high:.{digits}f}"
    if len(values) >= 3:
        text += f"{unit} (median {statistics.median(values):.{digits}f})"
    else:
        text += unit
    return text


def main(files):
    if not files:
        print(__doc__.strip(), file=sys.stderr)
        return 2
    cases = read_runs(files)
    print(f"Ranges over {len(files)} runs.")
    print()
    print("| trace | mice | reports/s | path | CPU µs/report | against bare | p99 µs | p99 against bare "
          "| lost (each run) | beats not sent (each run) | runs failed |")
    print("|---|---:|---:|---|---:|---:|---:|---:|---|---|---:|")
    for (trace, mice, rate), runs in sorted(cases.items()):
        kinds = [kind for kind in ("process", "in-process", "bare")
                 if any(kind in rows for rows in runs.values())]
        for kind in kinds:
            cpu, cpu_ratio, p99, p99_ratio, lost, not_sent, failed = [], [], [], [], [], [], 0
            for rows in runs.values():
                row = rows.get(kind)
                if row is None:
                    continue
                bare = rows.get("bare")
                cpu.append(number(row, "CPU"))
                p99.append(number(row, "p99"))
                if kind != "bare" and bare is not None:
                    cpu_ratio.append(cpu[-1] / number(bare, "CPU"))
                    p99_ratio.append(p99[-1] / number(bare, "p99"))
                lost.append(int(number(row, "lost at the nodes") + number(row, "lost after")))
                not_sent.append(int(number(row, "beats not sent")))
                failed += "FAILED" in row.get("run", "")
            print(f"| {trace} | {mice} | {rate} | {kind} | {span(cpu, 2)} | "
                  f"{span(cpu_ratio, 2, ' ×')} | {span(p99, 1)} | {span(p99_ratio, 2, ' ×')} | "
                  f"{' '.join(map(str, lost))} | {' '.join(map(str, not_sent))} | {failed} |")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
