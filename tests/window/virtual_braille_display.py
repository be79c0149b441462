#!/usr/bin/env python3
"""A virtual braille display for brltty's virtual driver ("vr"): listens on a
Unix socket of the test's own, tells the driver it has CELLS cells, writes
every line the driver sends (Visual "...", Braille "...") to LOG, and sends
the driver each command line that the test puts into COMMANDS (the file is
taken and removed).

    virtual_braille_display.py SOCKET LOG COMMANDS [CELLS]
"""
import os
import select
import socket
import sys


def main():
    path, log_path, commands = sys.argv[1:4]
    cells = int(sys.argv[4]) if len(sys.argv) > 4 else 40
    if os.path.exists(path):
        os.unlink(path)
    server = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
    server.bind(path)
    server.listen(1)
    server.settimeout(120)
    connection, _ = server.accept()
    connection.sendall(b"cells %d\n" % cells)
    pending = b""
    with open(log_path, "ab", buffering=0) as log:
        while True:
            readable, _, _ = select.select([connection], [], [], 0.1)
            if readable:
                data = connection.recv(65536)
                if not data:
                    return
                pending += data
                while b"\n" in pending:
                    line, pending = pending.split(b"\n", 1)
                    log.write(line.rstrip(b"\r") + b"\n")
            if os.path.exists(commands):
                with open(commands, "rb") as f:
                    request = f.read()
                os.unlink(commands)
                connection.sendall(request)


if __name__ == "__main__":
    main()
