#!/usr/bin/env python3
"""An X server that accepts connections and never answers. Listens on the first free TCP port
of display 100 to 199 on 127.0.0.1, prints the display number, and waits until killed."""
import socket
import sys
import time

listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
for number in range(100, 200):
    try:
        listener.bind(("127.0.0.1", 6000 + number))
        break
    except OSError:
        continue
else:
    sys.exit("no free port")
listener.listen(8)
print(number, flush=True)
held = []
while True:
    connection, _ = listener.accept()
    held.append(connection)  # kept open, never read from or written to
    time.sleep(0.01)
