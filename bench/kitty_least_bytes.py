#!/usr/bin/env python3
"""Bytes per second of the kitty modes against the least their encoding allows.

    bench/kitty_least_bytes.py BUILD/dialclock [--seconds 60] [--modes kitty,konsole]

Runs the program in a pseudo-terminal that answers as kitty (frame edits) or as Konsole (kitty's
protocol, no frame editing: patches), keeps what it writes after the first whole frame, and
prices each kitty command at the least its pixels could cost in the same encoding: the same
rectangle's RGB compressed by zlib at level 9, in base64, in chunks of 4096 with only the keys a
terminal needs (the edit's X=1 left out, continuation chunks naming only what kitty 0.26.5
needs). Cursor moves that place a patch count as needed; synchronized-output brackets, the
cursor sent home and everything else count as overhead. Standard library only.
"""
import argparse
import base64
import math
import os
import re
import sys
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import terminal_figures  # noqa: E402


def capture(binary, data_dir, mode, seconds):
    import fcntl, pty, select, struct, termios, time
    pid, master = pty.fork()
    if pid == 0:
        os.chdir(data_dir)
        os.environ["TERM"] = "xterm-256color"
        for name in ("TMUX", "STY", "DISPLAY", "WAYLAND_DISPLAY", "COLORTERM"):
            os.environ.pop(name, None)
        os.execv(binary, [binary])
    c, r, w, h = terminal_figures.COLUMNS, terminal_figures.ROWS, terminal_figures.CELL_WIDTH, terminal_figures.CELL_HEIGHT
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", r, c, c * w, r * h))
    replies = terminal_figures.REPLIES[mode]
    seen, answered, after = b"", set(), bytearray()
    start, first = time.monotonic(), None
    while time.monotonic() - start < seconds:
        ready, _, _ = select.select([master], [], [], 0.2)
        if not ready:
            continue
        try:
            data = os.read(master, 65536)
        except OSError:
            break
        if first is None:
            seen += data
            for query, reply in replies.items():
                if query in seen and query not in answered:
                    answered.add(query)
                    os.write(master, reply)
            # The first whole picture is in once the first pass has been sent after it.
            if seen.count(b"\x1b[H") >= 2:
                first = time.monotonic()
        else:
            after += data
    elapsed = time.monotonic() - first if first else float("nan")
    os.write(master, b"q")
    os.waitpid(pid, 0)
    os.close(master)
    return bytes(after), elapsed


COMMAND = re.compile(rb"\x1b_G([^;\x1b]*)(?:;([^\x1b]*))?\x1b\\")
MOVE = re.compile(rb"\x1b\[\d+;\d+H")


def least_chunked(first_keys, continuation, payload):
    chunks = max(1, math.ceil(len(payload) / 4096))
    headers = len(b"\x1b_G") + len(first_keys) + len(b",m=0;") + len(b"\x1b\\")
    headers += (chunks - 1) * (len(b"\x1b_G") + len(continuation) + len(b",m=0;") + len(b"\x1b\\"))
    return headers + len(payload)


def price(stream):
    """(actual bytes, least bytes) of a captured stream."""
    least = 0
    keys, payload = None, b""
    moves = 0
    for match in MOVE.finditer(stream):
        following = stream[match.end():match.end() + 6]
        if following.startswith(b"\x1b_Ga=T"):
            least += len(match.group(0))
            moves += 1
    for match in COMMAND.finditer(stream):
        control, data = match.group(1), match.group(2) or b""
        fields = dict(pair.split(b"=", 1) for pair in control.split(b",") if b"=" in pair)
        if keys is None:
            keys, payload = fields, b""
            first_control = control
        payload += data
        if fields.get(b"m") == b"1":
            continue
        action = keys.get(b"a")
        if action in (b"f", b"T") and payload:
            raw = zlib.decompress(base64.b64decode(payload))
            smallest = base64.b64encode(zlib.compress(raw, 9))
            first = re.sub(rb",?m=\d", b"", first_control).replace(b",X=1", b"")
            continuation = b"a=f,r=1,i=" + keys[b"i"] + b",q=2" if action == b"f" else b"i=" + keys[b"i"] + b",q=2"
            least += least_chunked(first, continuation, smallest)
        else:
            least += len(match.group(0))  # deletes: as they are
        keys = None
    return len(stream), least


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binary")
    parser.add_argument("--data", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--modes", default="kitty,konsole")
    args = parser.parse_args()
    print(f"{'mode':8} {'seconds':>8} {'bytes/s':>9} {'least/s':>9} {'ratio':>6}")
    for mode in args.modes.split(","):
        stream, elapsed = capture(os.path.abspath(args.binary), args.data, mode, args.seconds)
        actual, least = price(stream)
        print(f"{mode:8} {elapsed:8.1f} {actual / elapsed:9.0f} {least / elapsed:9.0f} {actual / least:6.2f}")


if __name__ == "__main__":
    main()
