#!/usr/bin/env python3
"""Runs a command with a pseudo-terminal mapped to a COM port of the Wine prefix.

usage: pty_com_port.py --com N [--echo] -- COMMAND...

The slave side of a new pseudo-terminal becomes COMn of $WINEPREFIX (its dosdevices/comN link);
with --echo every byte the program writes comes straight back. The exit status is the command's.
"""
import argparse
import os
import pty
import select
import subprocess
import sys
import threading


def serve_echo(master, stop):
    while not stop.is_set():
        ready, _, _ = select.select([master], [], [], 0.1)
        if not ready:
            continue
        try:
            data = os.read(master, 4096)
        except OSError:
            continue  # the slave is closed between two opens
        if data:
            os.write(master, data)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--com", type=int, required=True)
    parser.add_argument("--echo", action="store_true")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args()
    command = args.command[1:] if args.command[:1] == ["--"] else args.command
    prefix = os.environ.get("WINEPREFIX")
    if not prefix or not command:
        sys.exit("pty_com_port.py needs WINEPREFIX in the environment and a command")

    master, slave = pty.openpty()
    link = os.path.join(prefix, "dosdevices", "com%d" % args.com)
    if os.path.lexists(link):
        os.unlink(link)
    os.symlink(os.ttyname(slave), link)
    stop = threading.Event()
    echo = None
    if args.echo:
        echo = threading.Thread(target=serve_echo, args=(master, stop), daemon=True)
        echo.start()
    try:
        status = subprocess.call(command)
    finally:
        stop.set()
        if echo:
            echo.join(timeout=2)
        os.unlink(link)
        os.close(slave)
        os.close(master)
    sys.exit(status)


if __name__ == "__main__":
    main()
