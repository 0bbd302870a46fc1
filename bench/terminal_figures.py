#!/usr/bin/env python3
"""Runs dialclock in a pseudo-terminal that plays each kind of terminal and prints its figures.

    bench/terminal_figures.py BUILD/dialclock [--seconds 60] [--modes kitty,sixel,cells,silent]

Each mode runs in parallel for the given time. Figures: CPU seconds, bytes written per second,
how late each pass's output arrives after its second begins (the rounded second changes at .50),
time from start to the first whole frame, and peak RSS. Standard library only.
"""
import argparse
import fcntl
import os
import pty
import resource
import select
import signal
import statistics
import struct
import sys
import termios
import threading
import time

COLUMNS, ROWS, CELL_WIDTH, CELL_HEIGHT = 120, 45, 8, 16

# Replies by query, per kind of terminal; a query missing from a kind's table goes unanswered.
REPLIES = {
    "kitty": {
        b"\x1b_Gi=31": b"\x1b_Gi=31;OK\x1b\\",
        b"\x1b[16t": b"\x1b[6;16;8t",
        b"\x1b[>0q": b"\x1bP>|kitty(0.26.5)\x1b\\",
        b"\x1b[?2026$p": b"\x1b[?2026;2$y",
        b"\x1b[c": b"\x1b[?62;c",
    },
    # kitty's graphics protocol without frame editing
    "konsole": {
        b"\x1b_Gi=31": b"\x1b_Gi=31;OK\x1b\\",
        b"\x1b[16t": b"\x1b[6;16;8t",
        b"\x1b[>0q": b"\x1bP>|Konsole 22.12.3\x1b\\",
        b"\x1b[c": b"\x1b[?62;22c",
    },
    "sixel": {
        b"\x1b[?2;1;0S": b"\x1b[?2;0;1000;1000S",
        b"\x1b[>0q": b"\x1bP>|XTerm(379)\x1b\\",
        b"\x1b[c": b"\x1b[?63;1;2;4;6;9;15;16;22;28c",
    },
    "cells": {
        b"\x1b[c": b"\x1b[?62;22c",
    },
    "silent": {},
}
FRAME_END = b"\x1b[H"  # every present ends by sending the cursor home


def peak_rss_kb(pid):
    # VmHWM belongs to the program itself; the rusage maximum would include the forked Python.
    with open(f"/proc/{pid}/status") as status:
        for line in status:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    return 0


def run_mode(mode, binary, data_dir, seconds, results):
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(data_dir)
        os.environ["TERM"] = "xterm-256color"
        os.environ.pop("TMUX", None)
        os.environ.pop("DISPLAY", None)  # no desktop window: the terminal is the display
        os.environ.pop("WAYLAND_DISPLAY", None)
        os.environ.pop("COLORTERM", None)
        os.execv(binary, [binary])
    fcntl.ioctl(master, termios.TIOCSWINSZ,
                struct.pack("HHHH", ROWS, COLUMNS, COLUMNS * CELL_WIDTH, ROWS * CELL_HEIGHT))
    start = time.monotonic()
    total = 0
    seen = b""
    answered = set()
    first_frame = None
    chunks = []  # (wall-clock time, byte count) after the first frame
    while time.monotonic() - start < seconds:
        ready, _, _ = select.select([master], [], [], 0.2)
        if not ready:
            continue
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if not data:
            break
        now_wall, now = time.time(), time.monotonic()
        total += len(data)
        if first_frame is None:
            seen += data
            for query, reply in REPLIES[mode].items():
                if query in seen and query not in answered:
                    answered.add(query)
                    os.write(master, reply)
            if FRAME_END in seen:
                first_frame = now - start
        else:
            chunks.append((now_wall, len(data)))
    elapsed = time.monotonic() - start
    peak_rss = peak_rss_kb(pid)
    os.write(master, b"q")
    _, status, usage = os.wait4(pid, 0)
    os.close(master)
    # A burst of output is one pass: its first chunk tells how late the pass was.
    # The start-up's own frames and the first pass follow the first frame at once: left out.
    late = []
    previous = None
    for when, _ in chunks:
        if previous is not None and when - previous > 0.3:
            late.append(((when - 0.5) % 1.0) * 1000.0)
        previous = when
    results[mode] = {
        "cpu": usage.ru_utime + usage.ru_stime,
        "rate": total / elapsed,
        "late_median": statistics.median(late) if late else float("nan"),
        "late_max": max(late) if late else float("nan"),
        "passes": len(late),
        "first": (first_frame or float("nan")) * 1000.0,
        "rss": peak_rss / 1024.0,
        "seconds": elapsed,
        "status": status,
    }


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--data", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--modes", default="kitty,sixel,cells,silent")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    results = {}
    threads = [threading.Thread(target=run_mode, args=(mode, binary, args.data, args.seconds, results))
               for mode in args.modes.split(",")]
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    print(f"{'mode':8} {'CPU s':>7} {'CPU %':>7} {'bytes/s':>9} {'late med ms':>12} {'late max ms':>12}"
          f" {'passes':>7} {'first ms':>9} {'peak RSS MB':>12}")
    for mode in args.modes.split(","):
        r = results[mode]
        print(f"{mode:8} {r['cpu']:7.3f} {100 * r['cpu'] / r['seconds']:7.3f} {r['rate']:9.0f}"
              f" {r['late_median']:12.2f} {r['late_max']:12.2f} {r['passes']:7d} {r['first']:9.1f} {r['rss']:12.2f}")


if __name__ == "__main__":
    main()
