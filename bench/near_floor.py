#!/usr/bin/env python3
"""Runs dialclock in each terminal mode side by side with the floor program and prints a table.

    bench/near_floor.py BUILD/dialclock [--seconds 60] [--modes floor,cells,sixel,kitty,kitty-other]
    bench/near_floor.py BUILD/dialclock [OTHER/dialclock ...] --sizes reduced,1x,2x,3x [--seconds 120]
                        [--record-seconds 30] [--modes kitty,kitty-other,sixel,cells] [--least]

The floor program (bench/floor.c, compiled here with cc) sleeps to every x.500 and makes one
1,100-byte write: the least a clock that ticks once a second can cost. Every mode runs at the same
time, each in its own 200 x 60 pseudo-terminal of 8 x 16-pixel cells that answers the queries of
the kind of terminal it plays. Figures, over the run after a few seconds of settling:

- CPU per pass: the time on a CPU of all the process's threads (/proc/PID/task/*/schedstat, first
  field) divided by the passes (frames) that arrived;
- wake-ups per second: the times the threads were put on a CPU (schedstat, third field);
- arrival after x.500: when the chunk holding each frame's last byte was read, after the half
  second at which the rounded second changes; median and 95th percentile;
- bytes per second, and that over the least possible bytes for the same pictures. The frames are
  decoded (cells into a cell grid, each space, half block, quadrant or sextant as the sub-pixels it
  shows and any other character as itself on its colours; sixel images into a pixel grid) and each
  frame is compared with the one before: a cell has changed when what it shows has. The least is
  what an encoder would need for exactly the changed cells or pixels and nothing else: for cells,
  the changed cells in order, a cursor move only where a cell does not follow the one written
  before, each cell as a space, a full block or its block symbol (3 bytes, a sextant 4) on either
  order of its colours (any other character as itself), with the colour changes (SGR) of least
  total length over the frame, plus the cursor home that ends a frame; for sixel, the characters over the picture
  that changed, priced the same way (a colour given in 24 bits at its own parameters), and
  each run of cell rows holding changed pixels as one image (or one per cell row, whichever is
  shorter) over the changed columns, with only the changed pixels inked (the rest left as they
  are), only the colours used defined, runs of four or more repeated, plus the cursor moves and
  the cursor home. Kitty's is not computed ("-"; bench/kitty_least_bytes.py prices it). Every 60th
  frame is the whole picture sent again, deliberately: the ratio is given over the frames of
  changes alone and over all frames ("changes / all"), and a line after the table names the passes
  that were whole pictures.

With --sizes, every mode of every binary runs at every size side by side, each beside a floor
that writes that program's own bytes. The sizes are reduced (80 x 24: a reduced picture), 1x
(200 x 60), 2x (200 x 61: 61 rows leave the 960 pixel rows that twice 480 needs above the bottom
row) and 3x (400 x 120). First every program runs for --record-seconds and its frames after the
settling are kept, as the played terminal read them, split after each cursor home; then every
program runs again for --seconds beside a floor (floor.c given the file of those frames) that
sleeps to every x.500 and writes the next of them to a raw terminal, so that the floor's cost is
that of writing exactly the clock's bytes. Each program, clock or floor, is pinned to one CPU
(os.sched_setaffinity), taken in turn from those this script may use, a clock and its floor on
neighbouring ones; with more programs than CPUs some share one. Figures, over the second run
after the settling: CPU per pass as above, and its ratio to the same binary's same mode at 1x;
bytes per second; with --least, the bytes over the least possible as above (cells and sixel;
frames as sent are decoded from the start, which takes long at 3x); the floor's CPU per pass
(its frames' count) and the clock's over it.

Standard library only.
"""
import argparse
import os
import pty
import re
import select
import signal
import statistics
import struct
import subprocess
import sys
import tempfile
import termios
import fcntl
import time

COLUMNS, ROWS, CELL_WIDTH, CELL_HEIGHT = 200, 60, 8, 16
SETTLE_SECONDS = 3.0

KITTY_REPLIES = {
    b"\x1b_Gi=31": b"\x1b_Gi=31;OK\x1b\\",
    b"\x1b[16t": b"\x1b[6;16;8t",
    b"\x1b[?2026$p": b"\x1b[?2026;2$y",
    b"\x1b[c": b"\x1b[?62;c",
}
MODES = {
    # mode: (TERM, replies, name reply)
    "floor": (None, {}, None),
    "cells": ("xterm-256color", {b"\x1b[c": b"\x1b[?62;22c"}, None),
    "sixel": ("xterm-256color", {b"\x1b[?2;1;0S": b"\x1b[?2;0;1000;1000S",
                                 b"\x1b[c": b"\x1b[?63;1;2;4;6;9;15;16;22;28c"}, b"\x1bP>|XTerm(379)\x1b\\"),
    "kitty": ("xterm-kitty", KITTY_REPLIES, b"\x1bP>|kitty(0.26.5)\x1b\\"),
    "kitty-other": ("xterm-256color", KITTY_REPLIES, b"\x1bP>|Konsole 22.12.3\x1b\\"),
}
FRAME_END = b"\x1b[H"
SYNCHRONIZED_END = b"\x1b[?2026l"


def task_schedstat(pid):
    """Summed (ns on a CPU, times put on a CPU) of every thread."""
    on_cpu = runs = 0
    for task in os.listdir(f"/proc/{pid}/task"):
        try:
            with open(f"/proc/{pid}/task/{task}/schedstat") as stat:
                fields = stat.read().split()
        except OSError:
            continue
        on_cpu += int(fields[0])
        runs += int(fields[2])
    return on_cpu, runs


class Run:
    """One program in its own pseudo-terminal, answering the queries of the terminal it plays."""

    def __init__(self, mode, command, data_dir, size=None, arguments=(), cpu=None):
        term, replies, name_reply = MODES[mode]
        self.mode = mode
        self.replies = dict(replies)
        if name_reply:
            self.replies[b"\x1b[>0q"] = name_reply
        columns, rows = size or (COLUMNS, ROWS)
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            os.chdir(data_dir)
            for name in ("TMUX", "DISPLAY", "WAYLAND_DISPLAY", "COLORTERM"):
                os.environ.pop(name, None)
            if term:
                os.environ["TERM"] = term
            if cpu is not None:
                os.sched_setaffinity(0, {cpu})
            os.execv(command, [command, *arguments])
        fcntl.ioctl(self.master, termios.TIOCSWINSZ,
                    struct.pack("HHHH", rows, columns, columns * CELL_WIDTH, rows * CELL_HEIGHT))
        self.seen, self.answered = b"", set()
        self.chunks = []  # (wall-clock time read, bytes)
        self.snapshots = {}
        self.open = True
        # A slow reader: at most this many bytes a read, a read every read_pause seconds at most.
        self.read_limit, self.read_pause, self.next_read = 1 << 20, 0.0, 0.0

    def read_slowly(self, limit, pause):
        self.read_limit, self.read_pause = limit, pause

    def due(self, now):
        return now >= self.next_read

    def take(self, when):
        if self.read_pause:
            self.next_read = time.monotonic() + self.read_pause
        try:
            data = os.read(self.master, self.read_limit)
        except OSError:
            data = b""
        if not data:
            self.open = False
            return
        self.chunks.append((when, data))
        if len(self.seen) < 4096:
            self.seen += data
            for query, reply in self.replies.items():
                if query in self.seen and query not in self.answered:
                    self.answered.add(query)
                    os.write(self.master, reply)

    def snapshot(self, name):
        self.snapshots[name] = (time.time(), task_schedstat(self.pid), len(self.chunks))

    def end(self):
        if self.mode == "floor":
            os.kill(self.pid, signal.SIGTERM)
        else:
            os.write(self.master, b"q")
        os.waitpid(self.pid, 0)
        os.close(self.master)


def run_all(runs, seconds):
    """Reads every pseudo-terminal in one loop, so that no reader waits for another thread."""
    start = time.monotonic()
    settled = False
    by_fd = {run.master: run for run in runs}
    while time.monotonic() - start < seconds + SETTLE_SECONDS:
        if not settled and time.monotonic() - start >= SETTLE_SECONDS:
            settled = True
            for run in runs:
                run.snapshot("first")
        now = time.monotonic()
        waiting = [fd for fd, run in by_fd.items() if run.open and run.due(now)]
        pause = min([run.next_read - now for run in runs if run.open and not run.due(now)] + [0.05])
        ready, _, _ = select.select(waiting, [], [], max(pause, 0.0))
        when = time.time()
        for fd in ready:
            by_fd[fd].take(when)
    for run in runs:
        run.snapshot("last")
        run.end()


# --- decoding ------------------------------------------------------------------------------------

TOKEN = re.compile(rb"\x1b\[([0-9;?>$]*)([A-Za-z@`$])|\x1bP(.*?)\x1b\\|\x1b_(.*?)\x1b\\|\x1b.|([^\x1b]+)", re.S)


def sgr_colours(params, fg, bg, reset=(7, 0)):
    """(foreground, background) after an SGR: each an index 0-255, (r, g, b), or what `reset` gives."""
    numbers = [int(p) if p else 0 for p in params.split(";")] if params else [0]
    i = 0
    while i < len(numbers):
        n = numbers[i]
        if n == 0:
            fg, bg = reset
        elif 30 <= n <= 37:
            fg = n - 30
        elif 90 <= n <= 97:
            fg = n - 90 + 8
        elif 40 <= n <= 47:
            bg = n - 40
        elif 100 <= n <= 107:
            bg = n - 100 + 8
        elif n in (39, 49):
            fg, bg = (reset[0], bg) if n == 39 else (fg, reset[1])
        elif n in (38, 48) and i + 1 < len(numbers):
            if numbers[i + 1] == 5 and i + 2 < len(numbers):
                colour, i = numbers[i + 2], i + 2
            elif numbers[i + 1] == 2 and i + 4 < len(numbers):
                colour, i = tuple(numbers[i + 2:i + 5]), i + 4
            else:
                colour = fg if n == 38 else bg
            fg, bg = (colour, bg) if n == 38 else (fg, colour)
        i += 1
    return fg, bg


# A block symbol as the sub-pixels it shows in a cell of 2 columns and 6 rows (6 rows hold both
# halves and thirds): bit 2 * row + column set where the foreground shows.
WHOLE_CELL = (1 << 12) - 1


def sub_pixel_mask(rows_down, pattern):
    """The 2 x 6 mask of `pattern` (bits row by row, left to right) in a shape `rows_down` rows high."""
    mask, height = 0, 6 // rows_down
    for bit in range(2 * rows_down):
        if pattern >> bit & 1:
            row, column = divmod(bit, 2)
            for line in range(row * height, (row + 1) * height):
                mask |= 1 << (2 * line + column)
    return mask


def block_symbols():
    """Every block symbol the clock sends: the half blocks, the quadrants, the sextants (U+1FB00 on,
    in the order of their patterns less the left and right halves) and the full block."""
    quadrants = " \u2598\u259d\u2580\u2596\u258c\u259e\u259b\u2597\u259a\u2590\u259c\u2584\u2599\u259f\u2588"
    symbols = {char: sub_pixel_mask(2, pattern) for pattern, char in enumerate(quadrants)}
    halves = (0b010101, 0b101010)
    index = 0
    for pattern in range(1, 63):
        if pattern not in halves:
            symbols[chr(0x1FB00 + index)] = sub_pixel_mask(3, pattern)
            index += 1
    return symbols


BLOCK_SYMBOLS = block_symbols()
QUADRANT_MASKS = {mask for char, mask in BLOCK_SYMBOLS.items() if ord(char) < 0x1FB00}


def block_cell(mask, fg, bg):
    """What a block cell shows, the same however it was written: (mask, colour where the mask is
    set, colour where it is clear), the mask holding the top left sub-pixel; one colour: mask 0."""
    if mask in (0, WHOLE_CELL) or fg == bg:
        colour = fg if mask == WHOLE_CELL else bg
        return (0, colour, colour)
    return (mask, fg, bg) if mask & 1 else (WHOLE_CELL ^ mask, bg, fg)


class CellModel:
    """The grid of a 16-colour terminal: a space or block symbol as what it shows (block_cell), any
    other character as (the character, foreground, background). `reset` is what SGR 0 sets."""

    def __init__(self, reset=(7, 0)):
        self.cells = {}
        self.row = self.column = 0
        self.reset = reset
        self.fg, self.bg = reset

    def feed(self, token):
        csi_params, csi_final, _, _, text = token
        if csi_final == b"H":
            parts = (csi_params or b"").split(b";")
            self.row = int(parts[0] or 1) - 1 if parts[0] else 0
            self.column = int(parts[1] or 1) - 1 if len(parts) > 1 else 0
        elif csi_final == b"m":
            self.fg, self.bg = sgr_colours(csi_params.decode(), self.fg, self.bg, self.reset)
        elif csi_final == b"J":
            self.cells = {}
        elif text:
            for char in text.decode("utf-8", "replace"):
                if char < " ":
                    continue
                mask = BLOCK_SYMBOLS.get(char)
                if mask is None:
                    cell = (char, self.fg, self.bg)
                else:
                    cell = block_cell(mask, self.fg, self.bg)
                self.cells[(self.row, self.column)] = cell
                self.column += 1

    def snapshot(self):
        return dict(self.cells)


def colour_code_length(colour, background):
    """The length of the shortest SGR parameter that sets `colour` (as sgr_colours gives it)."""
    if isinstance(colour, tuple):
        return len("38;2;%d;%d;%d" % colour)
    if colour == "default":
        return 2
    if colour < 8:
        return 2
    if colour < 16:
        return 3 if background else 2
    return len("38;5;%d" % colour)


def sgr_cost(fg, bg, want_fg, want_bg):
    codes = []
    if want_fg is not None and want_fg != fg:
        codes.append(colour_code_length(want_fg, False))
    if want_bg is not None and want_bg != bg:
        codes.append(colour_code_length(want_bg, True))
    return 0 if not codes else 3 + sum(codes) + len(codes) - 1


def cell_options(cell):
    """The ways to write a cell of CellModel: (glyph bytes, foreground needed, background needed);
    None: either will do. A block is its symbol on its colours or the opposite symbol on them
    swapped; a quadrant (or half) is 3 bytes of UTF-8, a sextant 4."""
    shown, fg, bg = cell
    if isinstance(shown, str):
        return [(len(shown.encode()), fg, bg)]
    if shown == 0:
        return [(1, None, bg), (3, bg, None)]
    glyph = 3 if shown in QUADRANT_MASKS else 4
    return [(glyph, fg, bg), (glyph, bg, fg)]


def least_cell_bytes(before, after, home=True):
    """The fewest bytes for the changed cells, in order: the SGR state (foreground, background)
    carried from cell to cell is chosen by dynamic programming over every state reachable. With
    `home`, the cursor home that ends a frame is counted when any cell changed."""
    changed = sorted(k for k, v in after.items() if before.get(k) != v)
    if not changed:
        return 0
    moves, cursor = 0, None
    costs = {(None, None): 0}  # (foreground, background) after the cells so far: fewest bytes
    for row, column in changed:
        if cursor != (row, column):
            moves += len(f"\x1b[{row + 1};{column + 1}H")
        cursor = (row, column + 1)
        next_costs = {}
        for (fg, bg), cost in costs.items():
            for glyph, want_fg, want_bg in cell_options(after[(row, column)]):
                state = (want_fg if want_fg is not None else fg, want_bg if want_bg is not None else bg)
                total = cost + sgr_cost(fg, bg, want_fg, want_bg) + glyph
                if total < next_costs.get(state, 1 << 60):
                    next_costs[state] = total
        costs = next_costs
    return moves + min(costs.values()) + (len(FRAME_END) if home else 0)


def text_model():
    """The characters over a picture, whose SGR 0 leaves the terminal's default colours."""
    return CellModel(reset=("default", "default"))


def whole_picture(frame):
    """Whether a frame is the whole picture sent again: it starts by erasing the screen."""
    return b"\x1b[2J" in frame


class SixelModel:
    """The terminal's pixels, as colour register numbers, from sixel images placed at the cursor."""

    def __init__(self):
        self.pixels = {}
        self.row = self.column = 0

    def feed(self, token):
        csi_params, csi_final, dcs, _, _ = token
        if csi_final == b"H":
            parts = (csi_params or b"").split(b";")
            self.row = int(parts[0]) - 1 if parts[0] else 0
            self.column = int(parts[1]) - 1 if len(parts) > 1 and parts[1] else 0
        elif csi_final == b"J":
            self.pixels = {}
        elif dcs is not None and b"q" in dcs:
            self.paint(dcs[dcs.index(b"q") + 1:])

    def paint(self, data):
        left, top = self.column * CELL_WIDTH, self.row * CELL_HEIGHT
        x, band, colour = 0, 0, 0
        for match in re.finditer(rb'"[0-9;]*|#(\d+)(;[0-9;]*)?|!(\d+)(.)|([?-~])|(\$)|(-)', data):
            register, _, count, repeated, sixel, carriage, newline = match.groups()
            if register is not None:
                colour = int(register)
            elif count is not None or sixel is not None:
                n = int(count) if count else 1
                bits = (repeated or sixel)[0] - 63
                for i in range(n):
                    for r in range(6):
                        if bits & (1 << r):
                            self.pixels[(left + x + i, top + band * 6 + r)] = colour
                x += n
            elif carriage:
                x = 0
            elif newline:
                x, band = 0, band + 1

    def snapshot(self):
        return dict(self.pixels)


def sixel_image_bytes(changed, left, top, right, bottom):
    """An image over [left, right) x [top, bottom) inking only the changed pixels."""
    colours = sorted(set(changed.values()))
    out = len(f"\x1bP0;1;0q\"1;1;{right - left};{bottom - top}")
    out += sum(len(f"#{c};2;100;100;100") for c in colours)  # the longest a definition gets
    for band_top in range(top, bottom, 6):
        first = True
        for colour in colours:
            line = []
            for x in range(left, right):
                bits = 0
                for r in range(6):
                    if changed.get((x, band_top + r)) == colour:
                        bits |= 1 << r
                line.append(bits)
            while line and line[-1] == 0:
                line.pop()
            if not line:
                continue
            out += (0 if first else 1) + len(f"#{colour}")
            first = False
            i = 0
            while i < len(line):
                j = i
                while j < len(line) and line[j] == line[i]:
                    j += 1
                n = j - i
                out += len(f"!{n}") + 1 if n >= 4 else n
                i = j
        if band_top + 6 < bottom:
            out += 1
    return out + 2


def least_sixel_bytes(before, after):
    changed = {k: v for k, v in after.items() if before.get(k) != v}
    if not changed:
        return 0
    by_row = {}
    for (x, y) in changed:
        by_row.setdefault(y // CELL_HEIGHT, []).append((x, y))
    rows = sorted(by_row)
    runs, run = [], [rows[0]]
    for r in rows[1:]:
        if r == run[-1] + 1:
            run.append(r)
        else:
            runs.append(run)
            run = [r]
    runs.append(run)

    def image(cell_rows):
        points = [p for r in cell_rows for p in by_row[r]]
        left = min(x for x, _ in points) // CELL_WIDTH * CELL_WIDTH
        right = max(x for x, _ in points) + 1
        top = cell_rows[0] * CELL_HEIGHT
        bottom = max(y for _, y in points) + 1
        move = len(f"\x1b[{cell_rows[0] + 1};{left // CELL_WIDTH + 1}H")
        return move + sixel_image_bytes({p: changed[p] for p in points}, left, top, right, bottom)

    total = 0
    for run in runs:
        total += min(image(run), sum(image([r]) for r in run))
    return total + len(FRAME_END)


def frames_of(chunks):
    """(arrival time, frame bytes) for each frame, split after each cursor home."""
    frames, pending = [], b""
    for when, data in chunks:
        pending += data
        while FRAME_END in pending:
            end = pending.index(FRAME_END) + len(FRAME_END)
            # a synchronized-output end right after the home belongs to the same frame
            if pending.startswith(SYNCHRONIZED_END, end):
                end += len(SYNCHRONIZED_END)
            frames.append((when, pending[:end]))
            pending = pending[end:]
    return frames


def least_bytes(mode, frames):
    """Each frame's least bytes (the changed cells, or the changed pixels and the characters over
    them that changed) and whether it was the whole picture sent again; None for kitty."""
    if mode not in ("cells", "sixel"):
        return None
    models = [CellModel()] if mode == "cells" else [SixelModel(), text_model()]
    least = []
    for _, frame in frames:
        before = [model.snapshot() for model in models]
        for token in TOKEN.finditer(frame):
            for model in models:
                model.feed(token.groups())
        if mode == "cells":
            bytes_ = least_cell_bytes(before[0], models[0].snapshot())
        else:
            pixels = least_sixel_bytes(before[0], models[0].snapshot())
            characters = least_cell_bytes(before[1], models[1].snapshot(), home=False)
            bytes_ = pixels + characters + (len(FRAME_END) if characters and not pixels else 0)
        least.append((bytes_, whole_picture(frame)))
    return least


def figures(mode, chunks, snapshots):
    first_time, (first_cpu, first_runs), first_index = snapshots["first"]
    last_time, (last_cpu, last_runs), last_index = snapshots["last"]
    frames = frames_of(chunks)
    measured = [(when, frame) for when, frame in frames if first_time <= when <= last_time]
    seconds = last_time - first_time
    passes = max(len(measured), 1)
    arrival = sorted(((when - 0.5) % 1.0) * 1000.0 for when, _ in measured)
    sent = sum(len(frame) for _, frame in measured)
    least = least_bytes(mode, frames)
    ratio = ratio_changes = None
    if least is not None:
        measured_least = least[len(frames) - len(measured):]
        ratio = sent / max(sum(bytes_ for bytes_, _ in measured_least), 1)
        changes = [(len(frame), bytes_) for (_, frame), (bytes_, whole) in zip(measured, measured_least) if not whole]
        ratio_changes = sum(n for n, _ in changes) / max(sum(bytes_ for _, bytes_ in changes), 1)
    return {
        "cpu": (last_cpu - first_cpu) / passes / 1000.0,
        "wakeups": (last_runs - first_runs) / seconds,
        "median": statistics.median(arrival) if arrival else float("nan"),
        "p95": arrival[int(0.95 * (len(arrival) - 1))] if arrival else float("nan"),
        "rate": sent / seconds,
        "ratio": ratio,
        "ratio_changes": ratio_changes,
        "wholes": [n for n, (_, whole) in enumerate(measured_least) if whole] if least is not None else [],
        "passes": len(measured),
    }


def least_column(row):
    if row["ratio"] is None:
        return "-"
    return f"{row['ratio_changes']:.2f} / {row['ratio']:.2f}"


def print_wholes(named_rows):
    """Which measured passes were the whole picture sent again (left out of "changes")."""
    for name, row in named_rows:
        if row["ratio"] is not None:
            print(f"{name}: whole pictures at passes {row['wholes'] or 'none'} of {row['passes']}")


# --- side by side across sizes ------------------------------------------------------------------

SIZES = {"reduced": (80, 24), "1x": (200, 60), "2x": (200, 61), "3x": (400, 120)}


def measured_frames(run):
    """The frames that arrived after the settling, as the played terminal read them."""
    first_time = run.snapshots["first"][0]
    return [frame for when, frame in frames_of(run.chunks) if when >= first_time]


def write_frames(path, frames):
    with open(path, "wb") as out:
        for frame in frames:
            out.write(struct.pack("=I", len(frame)) + frame)


def side_by_side(binaries, modes, sizes, seconds, record_seconds, data_dir, floor, work, least):
    """Records each program's frames, then runs every program with a floor replaying its frames."""
    programs = [(binary, mode, size) for binary in binaries for mode in modes for size in sizes]
    cpus = sorted(os.sched_getaffinity(0))
    recorders = [Run(mode, binary, data_dir, SIZES[size], cpu=cpus[n % len(cpus)])
                 for n, (binary, mode, size) in enumerate(programs)]
    run_all(recorders, record_seconds)
    frame_files = []
    for n, run in enumerate(recorders):
        frames = measured_frames(run)
        if not frames:
            raise SystemExit(f"{programs[n]} wrote no frame in {record_seconds} s")
        frame_files.append(os.path.join(work, f"frames{n}"))
        write_frames(frame_files[-1], frames)
    clocks = [Run(mode, binary, data_dir, SIZES[size], cpu=cpus[(2 * n) % len(cpus)])
              for n, (binary, mode, size) in enumerate(programs)]
    floors = [Run("floor", floor, data_dir, SIZES[size], [frame_files[n]], cpu=cpus[(2 * n + 1) % len(cpus)])
              for n, (_, _, size) in enumerate(programs)]
    run_all(clocks + floors, seconds)
    rows = {}
    for program, clock, own_floor in zip(programs, clocks, floors):
        rows[program] = (figures(program[1] if least else "floor", clock.chunks, clock.snapshots),
                         figures("floor", own_floor.chunks, own_floor.snapshots))
    print("| binary | mode | size | CPU per pass | x 1 x | bytes/s | x least possible, changes / all | own-bytes floor"
          " | x floor | passes |")
    print("|---|---|---|---|---|---|---|---|---|---|")
    for binary, mode, size in programs:
        clock, own_floor = rows[(binary, mode, size)]
        full = rows.get((binary, mode, "1x"))
        times_full = f"{clock['cpu'] / full[0]['cpu']:.2f}" if full else "-"
        ratio = least_column(clock)
        print(f"| {binary} | {mode} | {size} {SIZES[size][0]} x {SIZES[size][1]} | {clock['cpu']:.0f} us | {times_full}"
              f" | {clock['rate']:,.0f} | {ratio} | {own_floor['cpu']:.0f} us | {clock['cpu'] / own_floor['cpu']:.2f}"
              f" | {clock['passes']} |")
    print_wholes([(f"{binary} {mode} {size}", rows[(binary, mode, size)][0]) for binary, mode, size in programs])


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binaries", nargs="+")
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--data", default=os.path.join(here, "..", "data"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--modes", default=None)
    parser.add_argument("--sizes", default=None, help="side by side at these sizes: " + ",".join(SIZES))
    parser.add_argument("--record-seconds", type=float, default=30.0)
    parser.add_argument("--least", action="store_true", help="side by side: also decode the frames for the least bytes")
    args = parser.parse_args()
    binaries = [os.path.abspath(binary) for binary in args.binaries]
    with tempfile.TemporaryDirectory() as work:
        floor = os.path.join(work, "floor")
        subprocess.run(["cc", "-O2", "-o", floor, os.path.join(here, "floor.c")], check=True)
        if args.sizes:
            modes = (args.modes or "kitty,kitty-other,sixel,cells").split(",")
            side_by_side(binaries, modes, args.sizes.split(","), args.seconds, args.record_seconds, args.data, floor,
                         work, args.least)
            return 0
        if len(binaries) != 1:
            parser.error("several binaries are measured side by side only (--sizes)")
        modes = (args.modes or "floor,cells,sixel,kitty,kitty-other").split(",")
        runs = [Run(mode, floor if mode == "floor" else binaries[0], args.data) for mode in modes]
        run_all(runs, args.seconds)
    results = {run.mode: (run.chunks, run.snapshots) for run in runs}
    table = {mode: figures(mode, *results[mode]) for mode in modes}
    floor_cpu = table["floor"]["cpu"] if "floor" in table else None
    print(f"| mode | CPU per pass | x floor | wake-ups/s | arrival after x.500, median / p95 | bytes/s"
          f" | x least possible, changes / all | passes |")
    print("|---|---|---|---|---|---|---|---|")
    for mode in modes:
        r = table[mode]
        times = f"{r['cpu'] / floor_cpu:.1f}" if floor_cpu else "-"
        ratio = least_column(r)
        print(f"| {mode} | {r['cpu']:.0f} us | {times} | {r['wakeups']:.2f} | {r['median']:.2f} / {r['p95']:.2f} ms"
              f" | {r['rate']:,.0f} | {ratio} | {r['passes']} |")
    print_wholes([(mode, table[mode]) for mode in modes])


if __name__ == "__main__":
    sys.exit(main())
