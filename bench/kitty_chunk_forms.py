#!/usr/bin/env python3
"""Which forms of a chunked kitty command a real terminal keeps.

    xvfb-run -a -s '-screen 0 1024x768x24' bench/kitty_chunk_forms.py [kitty] [konsole]

For each form, a fresh terminal is shown a blue 200 x 100 image sent uncompressed in 20 chunks,
then a light red 100 x 50 frame edit of it in 5 chunks, the later chunks of each carrying the keys
under test. A screenshot (ImageMagick's `import`) then tells whether the image and the edit were
kept. Standard library only; needs the terminal, Xvfb and ImageMagick.
"""
import base64, os, subprocess, sys, tempfile, time

FORMS = [  # (later chunks of the image, later chunks of the edit)
    ("", "a=f,q=2"),
    ("q=2", "q=2"),
    ("i=1,q=2", "a=f,q=2"),
    ("i=1,q=2", "a=f,r=1,i=1,q=2"),
]
BLUE, RED = bytes([0, 0, 170]), bytes([255, 85, 85])


def command(keys, payload):
    return b"\x1b_G" + keys.encode() + b";" + payload + b"\x1b\\"


def chunked(first, later, data):
    text = base64.b64encode(data)
    parts = [text[i:i + 4096] for i in range(0, len(text), 4096)]
    out = b""
    for n, part in enumerate(parts):
        keys = first if n == 0 else later
        out += command((keys + "," if keys else "") + "m=" + ("1" if n + 1 < len(parts) else "0"), part)
    return out


def show(image_keys, edit_keys, marker):
    out = b"\x1b[?25l\x1b[2J\x1b[H"
    out += chunked("a=T,f=24,s=200,v=100,i=1,q=2,C=1", image_keys, BLUE * 200 * 100)
    out += chunked("a=f,r=1,i=1,x=20,y=10,s=100,v=50,X=1,f=24,q=2", edit_keys, RED * 100 * 50)
    sys.stdout.buffer.write(out)
    sys.stdout.buffer.flush()
    time.sleep(1.5)
    open(marker, "w").close()
    time.sleep(60)


def colour_count(png, colour):
    data = subprocess.run(["convert", png, "-depth", "8", "rgb:-"], capture_output=True).stdout
    return sum(1 for i in range(0, len(data), 3) if data[i:i + 3] == colour)


def run(terminal, image_keys, edit_keys):
    marker = tempfile.mktemp()
    inner = [sys.executable, os.path.abspath(__file__), "--show", image_keys, edit_keys, marker]
    env = dict(os.environ)
    if terminal == "kitty":
        env["LIBGL_ALWAYS_SOFTWARE"] = "1"
        argv = ["kitty", "--config", "NONE", "-o", "shell_integration=disabled", "-o", "confirm_os_window_close=0"] + inner
    else:
        env["QT_QPA_PLATFORM"] = "xcb"
        argv = ["konsole", "--nofork", "--separate", "-e"] + inner
    proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    for _ in range(300):
        if os.path.exists(marker):
            break
        time.sleep(0.1)
    time.sleep(0.5)
    png = tempfile.mktemp(suffix=".png")
    subprocess.run(["import", "-window", "root", png], check=True)
    proc.terminate()
    proc.wait()
    blue, red = colour_count(png, BLUE), colour_count(png, RED)
    os.remove(png)
    os.remove(marker)
    return blue, red


def main():
    if sys.argv[1:2] == ["--show"]:
        show(*sys.argv[2:5])
        return
    for terminal in sys.argv[1:] or ["kitty", "konsole"]:
        for image_keys, edit_keys in FORMS:
            blue, red = run(terminal, image_keys, edit_keys)
            image = "kept" if blue + red == 20000 else f"{blue + red} of 20000 pixels"
            edit = "kept" if red == 5000 else ("dropped" if red == 0 else f"wrong: {red} light red pixels, not 5000")
            print(f"{terminal:8} image later chunks {image_keys or 'm only':10} {image:8}  edit later chunks {edit_keys:18} {edit}")


if __name__ == "__main__":
    main()
