#!/usr/bin/env python3
"""Shows the real program in a real kitty or Konsole and compares a screenshot with the frame
dialclock-render draws for the second it shows.

    xvfb-run -a -s '-screen 0 1280x1024x24' bench/real_terminal_frames.py kitty|konsole SECONDS [frozen] [2x]

The clock starts at 2024-01-09 12:34:56 under libfaketime, frozen there or running; after SECONDS
the screen is taken with ImageMagick's `import`, the picture found by its blue top left corner,
and compared pixel by pixel with the render of each second near the one expected. Prints the
best match and its count of differing pixels. For 2x, give kitty a window of at least 1280 x 961
(KW=1500 KH=1150, and a 1600x1200 screen). Needs a build in build/, kitty or konsole, Xvfb,
ImageMagick and libfaketime; DIALCLOCK_BUILD names another build folder.
"""
import os, subprocess, sys, time, tempfile
WT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
BUILD = os.environ.get('DIALCLOCK_BUILD', os.path.join(WT, 'build'))
term, seconds = sys.argv[1], float(sys.argv[2])
frozen = 'frozen' in sys.argv[3:]
scale = 2 if '2x' in sys.argv[3:] else 1
tmp = tempfile.mkdtemp()
fake = '2024-01-09 12:34:56' if frozen else '@2024-01-09 12:34:56'
FAKETIME_LIBRARY = '/usr/lib/x86_64-linux-gnu/faketime/libfaketime.so.1'
inner = (f"cd {WT}/data && exec env -u DISPLAY -u WAYLAND_DISPLAY FAKETIME='{fake}' "
         f"LD_PRELOAD={FAKETIME_LIBRARY} {BUILD}/dialclock")
env = dict(os.environ)
if term == 'kitty':
    env['LIBGL_ALWAYS_SOFTWARE'] = '1'
    argv = ['kitty', '--config', 'NONE', '-o', 'shell_integration=disabled', '-o', 'confirm_os_window_close=0',
            '-o', 'window_padding_width=0', '-o', 'initial_window_width=' + os.environ.get('KW', '1100'), '-o', 'initial_window_height=' + os.environ.get('KH', '900'),
            '-o', 'remember_window_size=no', 'sh', '-c', inner]
else:
    env['QT_QPA_PLATFORM'] = 'xcb'
    argv = ['konsole', '--nofork', '--separate', '-p', 'TerminalColumns=130', '-p', 'TerminalRows=45', '-e', 'sh', '-c', inner]
start = time.time()
proc = subprocess.Popen(argv, env=env, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
time.sleep(seconds)
shot = os.path.join(tmp, 'shot.png')
subprocess.run(['import', '-window', 'root', shot], check=True)
elapsed = time.time() - start
proc.terminate(); proc.wait()

def rgb(path):
    w, h = map(int, subprocess.run(['identify', '-format', '%w %h', path], capture_output=True, text=True).stdout.split())
    return w, h, subprocess.run(['convert', path, '-depth', '8', 'rgb:-'], capture_output=True).stdout
w, h, data = rgb(shot)
# The picture's top left: the first blue pixel of the top-most row holding one (the dial's
# background reaches every corner of the picture).
blue = bytes([0, 0, 170])
top = left = None
for y in range(h):
    row = data[y * w * 3:(y + 1) * w * 3]
    i = row.find(blue)
    while i >= 0 and i % 3: i = row.find(blue, i + 1)
    if i >= 0:
        top, left = y, i // 3
        break
if top is None:
    print(term, 'no picture on the screen'); sys.exit(1)
best = None
base = 56 if frozen else 56 + int(elapsed)
for second in ([56] if frozen else range(base - 6, base + 2)):
    m, s = divmod(34 * 60 + second, 60)
    frame = os.path.join(tmp, f'{second}.ppm')
    subprocess.run([f'{BUILD}/tools/render/dialclock-render', '--date', '2024-01-09', '--time', f'12:{m:02d}:{s:02d}.00', '--out', frame], check=True)
    fw, fh, expected = rgb(frame)
    diff = 0
    for y in range(fh * scale):
        a = data[((top + y) * w + left) * 3:((top + y) * w + left + fw * scale) * 3]
        src = expected[(y // scale) * fw * 3:(y // scale + 1) * fw * 3]
        b = b''.join(src[x * 3:x * 3 + 3] * scale for x in range(fw)) if scale > 1 else src
        if a != b:
            diff += sum(1 for x in range(fw * scale) if a[x*3:x*3+3] != b[x*3:x*3+3])
    if best is None or diff < best[0]: best = (diff, f'12:{m:02d}:{s:02d}')
print(f'{term}: picture at ({left}, {top}) in a {w} x {h} screen; after {elapsed:.1f} s the best frame is {best[1]} with {best[0]} differing pixels')
