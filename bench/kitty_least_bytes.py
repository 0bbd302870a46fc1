#!/usr/bin/env python3
"""Bytes per second of the kitty modes against the least their encoding allows.

    bench/kitty_least_bytes.py BUILD/dialclock [OTHER/dialclock ...] [--seconds 60] [--modes kitty,konsole] [--size 120x45]

Runs the program in a pseudo-terminal that answers as kitty (frame edits) or as Konsole (kitty's
protocol, no frame editing: patches), keeps what it writes after the first whole frame, and
prices each kitty command at the least its pixels could cost, in base64, in chunks of 4096 with
only the keys a terminal needs (the edit's X=1 left out, continuation chunks naming only what
kitty 0.26.5 needs), in two encodings:

- PNG (f=100, what the clock sends): the same rectangle as a PNG of palette colours holding only
  the colours it uses, in the fewest bits a pixel (1, 2 or 4) that tell them apart, unfiltered
  rows in one IDAT compressed by zlib at level 9 with its largest window and memory, and no chunk
  but IHDR, PLTE, IDAT and IEND;
- RGB (f=24,o=z): the same rectangle's RGB compressed by zlib at level 9.

Cursor moves that place a patch count as needed. Over a reduced picture the time, the date and the
banner are characters: those that changed in a frame count at their least, priced as
near_floor.py prices cells (each changed character, a cursor move only where it does not follow
the one before, the SGR of least total length). Synchronized-output brackets, the cursor sent home
and everything else count as overhead.

Every 60th frame is the whole picture sent again (a frame that erases the screen), deliberately:
each binary gets a line over the frames of changes alone and one over all frames, and the whole
pictures' frame numbers. Several binaries run at the same time, each mode in turn.

How the clock splits a frame's changes into rectangles does not lower the bar: the picture is
followed on a canvas of the terminal's pixels, and within each frame (up to the cursor home) every
run of neighbouring commands that place pixels (edits and patches) is also priced as one
rectangle over their bounding box, holding the pixels as they are after the frame. The PNG least
is the cheapest grouping of the frame's commands into such runs, so it can only fall when the
clock sends more, smaller commands than it needs to (the RGB least prices the commands as sent). Every PNG is checked on the way (signature, chunk
order, CRCs, palette size, every index within the palette). Standard library only.
"""
import argparse
import base64
import math
import os
import re
import struct
import sys
import threading
import zlib

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import near_floor  # noqa: E402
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
    return bytes(after), elapsed, seen


COMMAND = re.compile(rb"\x1b_G([^;\x1b]*)(?:;([^\x1b]*))?\x1b\\")
MOVE = re.compile(rb"\x1b\[\d+;\d+H")


def least_chunked(first_keys, continuation, payload):
    chunks = max(1, math.ceil(len(payload) / 4096))
    headers = len(b"\x1b_G") + len(first_keys) + len(b",m=0;") + len(b"\x1b\\")
    headers += (chunks - 1) * (len(b"\x1b_G") + len(continuation) + len(b",m=0;") + len(b"\x1b\\"))
    return headers + len(payload)


def png_chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def png_indices(data):
    """(width, height, palette as RGB triples, palette indices row by row) of a palette PNG."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        raise ValueError("not a PNG")
    chunks, at = [], 8
    while at < len(data):
        length, kind = struct.unpack(">I4s", data[at:at + 8])
        body = data[at + 8:at + 8 + length]
        (crc,) = struct.unpack(">I", data[at + 8 + length:at + 12 + length])
        if zlib.crc32(kind + body) != crc:
            raise ValueError("wrong CRC in " + kind.decode())
        chunks.append((kind, body))
        at += 12 + length
    kinds = [kind for kind, _ in chunks]
    if kinds[0] != b"IHDR" or kinds[-1] != b"IEND" or b"PLTE" not in kinds:
        raise ValueError("chunks " + repr(kinds))
    width, height, depth, colour_type, compression, filtering, interlace = struct.unpack(">IIBBBBB", chunks[0][1])
    if colour_type != 3 or depth not in (1, 2, 4, 8) or (compression, filtering, interlace) != (0, 0, 0):
        raise ValueError("not a plain palette PNG")
    plte = dict(chunks)[b"PLTE"]
    if len(plte) % 3 or not 1 <= len(plte) // 3 <= 1 << depth:
        raise ValueError("palette of %d bytes for %d bits" % (len(plte), depth))
    colours = [plte[i:i + 3] for i in range(0, len(plte), 3)]
    raw = zlib.decompress(b"".join(body for kind, body in chunks if kind == b"IDAT"))
    stride = (width * depth + 7) // 8
    if len(raw) != height * (stride + 1):
        raise ValueError("image data of the wrong size")
    rows, previous = [], bytes(stride)
    for y in range(height):
        kind, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])
        for x in range(stride):
            left = line[x - 1] if x else 0
            up, corner = previous[x], previous[x - 1] if x else 0
            if kind == 1: line[x] = (line[x] + left) & 255
            elif kind == 2: line[x] = (line[x] + up) & 255
            elif kind == 3: line[x] = (line[x] + (left + up) // 2) & 255
            elif kind == 4:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                line[x] = (line[x] + (left if pa <= pb and pa <= pc else up if pb <= pc else corner)) & 255
            elif kind != 0: raise ValueError("filter %d" % kind)
        previous = bytes(line)
        per = 8 // depth
        row = [(line[x // per] >> (8 - depth * (x % per + 1))) & ((1 << depth) - 1) for x in range(width)]
        if max(row) >= len(colours):
            raise ValueError("an index past the palette")
        rows.append(row)
    return width, height, colours, rows


def least_png(width, height, colours, rows):
    used = sorted({colours[i] for row in rows for i in row})
    local = {colour: n for n, colour in enumerate(used)}
    depth = 1 if len(used) <= 2 else 2 if len(used) <= 4 else 4 if len(used) <= 16 else 8
    per, raw = 8 // depth, bytearray()
    for row in rows:
        raw.append(0)
        values = [local[colours[i]] for i in row] + [0] * (-len(row) % per)
        for x in range(0, len(values), per):
            byte = 0
            for value in values[x:x + per]:
                byte = byte << depth | value
            raw.append(byte)
    compressor = zlib.compressobj(9, zlib.DEFLATED, 15, 9)
    idat = compressor.compress(bytes(raw)) + compressor.flush()
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, depth, 3, 0, 0, 0))
            + png_chunk(b"PLTE", b"".join(used)) + png_chunk(b"IDAT", idat) + png_chunk(b"IEND", b""))


def rgb_of(keys, payload):
    data = base64.b64decode(payload)
    if keys.get(b"f") == b"100":
        width, height, colours, rows = png_indices(data)
        return width, height, b"".join(colours[i] for row in rows for i in row), least_png(width, height, colours, rows)
    return int(keys[b"s"]), int(keys[b"v"]), zlib.decompress(data), None


TOKEN = re.compile(rb"\x1b\[(\d+);(\d+)H|\x1b_G([^;\x1b]*)(?:;([^\x1b]*))?\x1b\\|\x1b\[H")


class Canvas:
    """The terminal's pixels as RGB, with where each image was placed."""

    def __init__(self):
        self.width = terminal_figures.COLUMNS * terminal_figures.CELL_WIDTH
        self.height = terminal_figures.ROWS * terminal_figures.CELL_HEIGHT
        self.pixels = bytearray(self.width * self.height * 3)
        self.origins = {}

    def put(self, left, top, width, height, rgb):
        for y in range(max(0, -top), min(height, self.height - top)):
            x0, x1 = max(0, -left), min(width, self.width - left)
            if x1 <= x0:
                continue
            at = ((top + y) * self.width + left + x0) * 3
            self.pixels[at:at + (x1 - x0) * 3] = rgb[(y * width + x0) * 3:(y * width + x1) * 3]

    def get(self, left, top, width, height):
        return b"".join(bytes(self.pixels[((top + y) * self.width + left) * 3:((top + y) * self.width + left + width) * 3])
                        for y in range(height))


def unite(a, b):
    left, top = min(a[0], b[0]), min(a[1], b[1])
    return left, top, max(a[0] + a[2], b[0] + b[2]) - left, max(a[1] + a[3], b[1] + b[3]) - top


def cheapest_grouping(canvas, placed, alone):
    """The least bytes of a frame's pixel-placing commands, `placed` (rectangle, first keys,
    continuation keys, cursor move bytes), each of which costs `alone` as sent, grouped in runs."""
    least = [0] + [math.inf] * len(placed)
    for end in range(1, len(placed) + 1):
        box = placed[end - 1][0]
        for first in range(end - 1, -1, -1):
            box = unite(box, placed[first][0])
            if first == end - 1:
                cost = alone[first]
            else:
                _, keys, continuation, move = placed[first]
                colours, rows = palette_rows(box[2], canvas.get(*box))
                cost = move + least_chunked(keys, continuation, base64.b64encode(least_png(box[2], box[3], colours, rows)))
            least[end] = min(least[end], least[first] + cost)
    return least[-1]


def price(stream, start=b""):
    """Each frame of a captured stream (after `start`, what came before it) as (actual bytes,
    least bytes as PNG, least bytes as RGB, whether it was the whole picture sent again). The
    characters over the picture that changed count at their least, as near_floor.py prices cells."""
    least = {"png": 0, "rgb": 0}
    frames, frame_start = [], 0
    text = near_floor.text_model()
    for token in near_floor.TOKEN.finditer(start):
        text.feed(token.groups())
    canvas, cursor = Canvas(), (0, 0)
    keys, payload, move = None, b"", 0
    placed, alone = [], []

    def end_frame(end):
        nonlocal frame_start
        if len(placed) > 1:
            least["png"] += cheapest_grouping(canvas, placed, alone) - sum(alone)
        placed.clear()
        alone.clear()
        if stream.startswith(near_floor.SYNCHRONIZED_END, end):
            end += len(near_floor.SYNCHRONIZED_END)
        frame = stream[frame_start:end]
        before = text.snapshot()
        for token in near_floor.TOKEN.finditer(frame):
            text.feed(token.groups())
        characters = near_floor.least_cell_bytes(before, text.snapshot(), home=False)
        frames.append((len(frame), least["png"] + characters, least["rgb"] + characters, near_floor.whole_picture(frame)))
        least["png"] = least["rgb"] = 0
        frame_start = end

    for match in TOKEN.finditer(stream):
        if match.group(1) is not None:
            cursor = ((int(match.group(2)) - 1) * terminal_figures.CELL_WIDTH, (int(match.group(1)) - 1) * terminal_figures.CELL_HEIGHT)
            if stream.startswith(b"\x1b_Ga=T", match.end()):
                move = len(match.group(0))
                for form in least:
                    least[form] += move
            continue
        if match.group(3) is None:
            end_frame(match.end())  # the cursor home that ends a frame
            continue
        control, data = match.group(3), match.group(4) or b""
        fields = dict(pair.split(b"=", 1) for pair in control.split(b",") if b"=" in pair)
        if keys is None:
            keys, payload = fields, b""
            first_control = control
        payload += data
        if fields.get(b"m") == b"1":
            continue
        action = keys.get(b"a")
        if action in (b"f", b"T") and payload:
            width, height, rgb, png = rgb_of(keys, payload)
            if png is None:
                png = least_png(width, height, *palette_rows(width, rgb))
            first = re.sub(rb",?m=\d", b"", first_control).replace(b",X=1", b"")
            continuation = b"a=f,r=1,i=" + keys[b"i"] + b",q=2" if action == b"f" else b"i=" + keys[b"i"] + b",q=2"
            as_png = re.sub(rb",?(f|s|v|o)=[^,]*", b"", first) + b",f=100"
            as_rgb = re.sub(rb",?(f|s|v|o)=[^,]*", b"", first) + b",f=24,o=z,s=%d,v=%d" % (width, height)
            cost = least_chunked(as_png, continuation, base64.b64encode(png))
            least["png"] += cost
            least["rgb"] += least_chunked(as_rgb, continuation, base64.b64encode(zlib.compress(rgb, 9)))
            if action == b"T":
                canvas.origins[keys[b"i"]] = cursor
                left, top = cursor
            else:
                origin = canvas.origins.get(keys[b"i"], (0, 0))
                left, top = origin[0] + int(keys.get(b"x", b"0")), origin[1] + int(keys.get(b"y", b"0"))
            canvas.put(left, top, width, height, rgb)
            if action == b"f" or int(keys[b"i"]) > 2:  # an edit or a patch, not a whole picture
                placed.append(((left, top, width, height), as_png, continuation, move if action == b"T" else 0))
                alone.append(cost + (move if action == b"T" else 0))
        else:
            for form in least:
                least[form] += len(match.group(0))  # deletes: as they are
        keys, move = None, 0
    if frame_start < len(stream):
        end_frame(len(stream))
    return frames


def palette_rows(width, rgb):
    colours, rows, index = [], [], {}
    pixels = [rgb[i:i + 3] for i in range(0, len(rgb), 3)]
    for colour in pixels:
        if colour not in index:
            index[colour] = len(colours)
            colours.append(colour)
    flat = [index[colour] for colour in pixels]
    return colours, [flat[y:y + width] for y in range(0, len(flat), width)]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("binaries", nargs="+")
    parser.add_argument("--data", default=os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data"))
    parser.add_argument("--seconds", type=float, default=60.0)
    parser.add_argument("--modes", default="kitty,konsole")
    parser.add_argument("--size", default=f"{terminal_figures.COLUMNS}x{terminal_figures.ROWS}",
                        help="the terminal's columns x rows: 80x24 reduces the picture")
    args = parser.parse_args()
    terminal_figures.COLUMNS, terminal_figures.ROWS = (int(n) for n in args.size.split("x"))
    width = max(len(binary) for binary in args.binaries)
    print(f"{'binary':{width}} {'mode':8} {'over':8} {'seconds':>8} {'bytes/s':>9} {'PNG least/s':>12} {'ratio':>6}"
          f" {'RGB least/s':>12} {'ratio':>6}")
    for mode in args.modes.split(","):
        # Every binary at the same time, so that each is priced over the same seconds.
        captured = {}
        threads = [threading.Thread(target=lambda binary=binary: captured.__setitem__(
            binary, capture(os.path.abspath(binary), args.data, mode, args.seconds))) for binary in args.binaries]
        for thread in threads:
            thread.start()
        for thread in threads:
            thread.join()
        for binary in args.binaries:
            stream, elapsed, start = captured[binary]
            frames = price(stream, start)
            for over, chosen in (("changes", [f for f in frames if not f[3]]), ("all", frames)):
                actual, png, rgb = (sum(f[i] for f in chosen) for i in range(3))
                print(f"{binary:{width}} {mode:8} {over:8} {elapsed:8.1f} {actual / elapsed:9.0f} {png / elapsed:12.0f}"
                      f" {actual / max(png, 1):6.2f} {rgb / elapsed:12.0f} {actual / max(rgb, 1):6.2f}")
            print(f"{binary:{width}} {mode:8} whole pictures at frames {[n for n, f in enumerate(frames) if f[3]] or 'none'}"
                  f" of {len(frames)}")

if __name__ == "__main__":
    main()
