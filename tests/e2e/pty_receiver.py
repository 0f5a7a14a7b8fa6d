#!/usr/bin/python3
"""A pseudo-terminal standing in for a receiver on the desk: writes the path of its device
(the pty's slave, which it does not hold open, as a USB receiver's driver does not) to
PATH_FILE, then a capture's sentences to it, a cycle (up to each RMC) every quarter of a second,
looping, until it is ended. What the program sends is read and dropped.

    pty_receiver.py CAPTURE PATH_FILE
"""
import os
import select
import sys
import time
import tty

capture, path_file = sys.argv[1], sys.argv[2]
with open(capture, "rb") as f:
    lines = [l.rstrip(b"\r\n") + b"\r\n" for l in f if l.startswith(b"$")]
cycles, cycle = [], []
for line in lines:
    cycle.append(line)
    if line.startswith(b"$GPRMC"):
        cycles.append(b"".join(cycle))
        cycle = []

master, slave = os.openpty()
path = os.ttyname(slave)
tty.setraw(slave)  # what was written before the program opened it is not echoed back
os.close(slave)
with open(path_file + ".tmp", "w") as f:
    f.write(path + "\n")
os.replace(path_file + ".tmp", path_file)
os.set_blocking(master, False)
i = 0
while True:
    try:
        os.write(master, cycles[i % len(cycles)])
    except (BlockingIOError, OSError):
        pass  # nobody reads, or nobody has the device open: a receiver talks on regardless
    i += 1
    deadline = time.monotonic() + 0.25
    while (left := deadline - time.monotonic()) > 0:
        ready, _, _ = select.select([master], [], [], left)
        if ready:
            try:
                os.read(master, 4096)
            except OSError:
                time.sleep(left)  # no one has the device open: reads fail until someone does
