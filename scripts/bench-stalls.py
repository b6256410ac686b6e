#!/usr/bin/env python3
"""Who held the CPU while a reader waited for it.

Runs the host-path scale run (16 mice at 8000 reports/s on 2 CPUs by default) under `perf sched
record`, then takes every time a reader thread, or a baseline hand-off thread, was runnable but
waited longer than a bound (two periods of the beat by default: a mouse holds two reports, so a
longer wait can lose one) and names what ran on its CPU meanwhile: another of our threads, a kernel
thread, or nobody (`<idle>`: the CPU was idle while a thread was runnable on it, which on a
virtual machine is the hypervisor not yet running a halted virtual CPU that was sent a wake-up).
Tracing every switch slows the run, so its own figures are worse than an unrecorded run's; with 16
mice it can take more than the two CPUs have, and a run that falls behind shows its own backlog.

    sudo scripts/bench-stalls.py [--mice 16] [--seconds 5] [--bound-us 250]

Needs root, perf (Debian's linux-perf) and the release build (scripts/bench.sh builds it).
"""
import argparse
import bisect
import collections
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BENCH = os.path.join(ROOT, "build", "release", "bin", "scrollwick_bench_latency")
# Thread names as the kernel keeps them (15 characters).
WATCHED = {"USB intelliMous": "readers", "bench hand-off": "hand-off threads"}
TRACEFS = "/sys/kernel/tracing"


def fail(message):
    print(f"bench-stalls: {message}", file=sys.stderr)
    sys.exit(1)


def check_setup():
    if os.geteuid() != 0:
        fail("run as root: perf needs the scheduler's tracepoints")
    if shutil.which("perf") is None:
        fail("perf is missing: apt-get install linux-perf")
    if not os.access(BENCH, os.X_OK):
        fail(f"{BENCH} is missing: build the release preset (scripts/bench.sh builds it)")
    if not os.path.exists(os.path.join(TRACEFS, "events")):
        # perf finds the tracepoints through tracefs, which some machines leave unmounted.
        result = subprocess.run(["mount", "-t", "tracefs", "nodev", TRACEFS])
        if result.returncode != 0:
            fail(f"cannot mount tracefs on {TRACEFS}")


def apart_from_perf():
    """With CPUs to spare, perf runs on others than the benchmark's three (feeder and the two
    under test), so that its own work does not take their time; the tracing itself still does.
    Returns the prefix that places the benchmark, and places this process (and so perf)."""
    allowed = sorted(os.sched_getaffinity(0))
    if len(allowed) < 4:
        return []
    os.sched_setaffinity(0, allowed[3:])
    return ["taskset", "-c", ",".join(str(cpu) for cpu in allowed[:3])]


# One line of `perf sched timehist`: the moment a task left the CPU, the CPU, the task, and how long
# it waited, was runnable without running (scheduling delay) and ran, in milliseconds.
LINE = re.compile(r"^\s*(\d+\.\d+)\s+\[(\d+)\]\s+(.+?)\s+(\d+\.\d+)\s+(\d+\.\d+)\s+(\d+\.\d+)\s*$")


def parse(timehist):
    runs = collections.defaultdict(list)  # cpu -> [(start, end, task, scheduling delay)]
    for line in timehist.splitlines():
        match = LINE.match(line)
        if not match:
            continue
        end = float(match.group(1)) * 1e3
        cpu = int(match.group(2))
        task = re.sub(r"\[[^\]]*\]$", "", match.group(3))
        delay, ran = float(match.group(5)), float(match.group(6))
        runs[cpu].append((end - ran, end, task, delay))
    for cpu in runs:
        runs[cpu].sort()
    return runs


def attribute(runs, bound_ms):
    """For each watched kind: the waits over the bound, and per holder the waits it took part in
    and the longest time it held the CPU in one of them."""
    waits = collections.Counter()
    held = collections.defaultdict(collections.Counter)
    longest = collections.defaultdict(lambda: collections.defaultdict(float))
    for cpu, entries in runs.items():
        starts = [entry[0] for entry in entries]
        for start, _end, task, delay in entries:
            kind = WATCHED.get(task)
            if kind is None or delay <= bound_ms:
                continue
            waits[kind] += 1
            window_start, window_end = start - delay, start
            holders = {}
            index = max(0, bisect.bisect_left(starts, window_start) - 1)
            while index < len(entries) and entries[index][0] < window_end:
                other_start, other_end, other, _ = entries[index]
                overlap = min(other_end, window_end) - max(other_start, window_start)
                if overlap > 0 and other != task:
                    name = WATCHED.get(other, other)
                    holders[name] = holders.get(name, 0.0) + overlap
                index += 1
            if not holders:
                holders["(nothing recorded)"] = delay
            for name, time in holders.items():
                held[kind][name] += 1
                longest[kind][name] = max(longest[kind][name], time)
    return waits, held, longest


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--mice", type=int, default=16)
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--rate", type=int, default=8000, help="reports/s per mouse")
    parser.add_argument("--bound-us", type=float, default=None,
                        help="waits longer than this count (default: two periods of the beat)")
    args = parser.parse_args()
    if args.mice < 1 or args.seconds <= 0 or args.rate < 1:
        fail("--mice, --seconds and --rate must be positive")
    bound_us = args.bound_us if args.bound_us is not None else 2e6 / args.rate
    check_setup()

    # Recorded into memory, so that perf's own writing does not wake disk workers on the CPUs
    # under test.
    with tempfile.TemporaryDirectory(dir="/dev/shm") as folder:
        data = os.path.join(folder, "sched.data")
        command = ["perf", "sched", "record", "-o", data, "--"] + apart_from_perf() + [
            BENCH, "--section", "host", "--cpus", "2", "--mice", str(args.mice), "--seconds",
            str(args.seconds), "--scale-rate", str(args.rate)]
        run = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        print(run.stdout)
        timehist = subprocess.run(["perf", "sched", "timehist", "-i", data],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        if timehist.returncode != 0:
            fail("perf sched timehist could not read the recording")
    waits, held, longest = attribute(parse(timehist.stdout), bound_us / 1e3)

    print(f"### Waits for a CPU over {bound_us:.0f} µs, and what held the CPU meanwhile\n")
    print("| threads | holder | waits it took part in | longest hold ms |")
    print("|---|---|---:|---:|")
    for kind in WATCHED.values():
        print(f"| {kind} | (all waits) | {waits[kind]} | |")
        for name, count in held[kind].most_common():
            print(f"| {kind} | {name} | {count} | {longest[kind][name]:.3f} |")
    # The run's own verdict, not the recording's, is the program's status.
    return run.returncode


if __name__ == "__main__":
    sys.exit(main())
