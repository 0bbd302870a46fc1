#!/usr/bin/env python3
"""Runs dialclock in each terminal mode on a small terminal, where a pixel picture is reduced and
the captions are characters over it, and prints bytes and CPU a second.

    bench/small_terminal.py BUILD/dialclock [OTHER/dialclock ...] [--size 80x24] [--seconds 60]
                            [--modes kitty,kitty-other,sixel,cells] [--slow-read BYTES,SECONDS]

Every mode of every binary runs at the same time, each in its own pseudo-terminal of cells of
8 x 16 pixels answering as bench/near_floor.py's terminals do, so two builds given together are
measured side by side. Figures, over the run after a few seconds of settling: bytes written a
second; the CPU time of all the process's threads a second (/proc/PID/task/*/schedstat, first
field); the times they were put on a CPU a second (third field). Frames are not decoded.
--slow-read plays a terminal that reads slowly: at most BYTES a read, a read every SECONDS.

Standard library only.
"""
import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import near_floor  # noqa: E402


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    parser = argparse.ArgumentParser()
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--size", default="80x24")
    parser.add_argument("--data", default=os.path.join(here, "..", "data"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--modes", default="kitty,kitty-other,sixel,cells")
    parser.add_argument("--slow-read", default=None, help="BYTES,SECONDS: at most BYTES a read, one read every SECONDS")
    args = parser.parse_args()
    near_floor.COLUMNS, near_floor.ROWS = (int(n) for n in args.size.split("x"))
    modes = args.modes.split(",")
    runs = [(binary, near_floor.Run(mode, os.path.abspath(binary), args.data)) for binary in args.binaries for mode in modes]
    if args.slow_read:
        limit, pause = args.slow_read.split(",")
        for _, run in runs:
            run.read_slowly(int(limit), float(pause))
    near_floor.run_all([run for _, run in runs], args.seconds)
    print(f"| binary | mode | bytes/s | CPU a second | runs a second |  ({args.size})")
    print("|---|---|---|---|---|")
    for binary, run in runs:
        start, (cpu_start, runs_start), _ = run.snapshots["first"]
        end, (cpu_end, runs_end), _ = run.snapshots["last"]
        seconds = end - start
        written = sum(len(data) for when, data in run.chunks if start <= when <= end)
        print(f"| {binary} | {run.mode} | {written / seconds:,.0f} | {(cpu_end - cpu_start) / seconds / 1000:,.0f} us"
              f" | {(runs_end - runs_start) / seconds:.2f} |")


if __name__ == "__main__":
    sys.exit(main())
