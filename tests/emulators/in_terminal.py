#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Runs inside a terminal emulator (its -e command): records the terminal as it was, waits for
the driver to look at it, runs vorn, records the terminal as vorn left it, then lists the bytes
a paste and a click bring, so that paste and mouse modes left on show. Everything goes to files in the directory given, which the
driver reads; result.json, written last, says the run is over.

With --shell-keyboard-flags, the keyboard protocol's flags are first pushed on the main screen,
as a shell of its own would have them, so that the record shows whether vorn left them so.

Usage: in_terminal.py OUT_DIR VORN WORK_DIR [--shell-keyboard-flags]
"""
import json
import os
import select
import signal
import subprocess
import sys
import termios
import time
import tty

# The cursor's style (DECRQSS " q"), its blinking (DECRQM 12) and colour (OSC 12), how Alt is
# sent (DECRQM 1036 and 1039: Meta and Alt as an Esc prefix), the keyboard protocol's flags,
# then the primary device attributes, which every terminal of the list answers and so marks the
# end of the answers.
QUERIES = (b"\x1bP$q q\x1b\\" + b"\x1b[?12$p" + b"\x1b]12;?\x1b\\" + b"\x1b[?1036$p" +
           b"\x1b[?1039$p" + b"\x1b[?u" + b"\x1b[c")
# Disambiguated keys, the flag a shell that has the protocol may keep on for itself.
SHELL_KEYBOARD_FLAGS = b"\x1b[>1u"
# An empty screen with the cursor at home, where the driver's screenshots find the cursor alone.
CLEAR = b"\x1b[H\x1b[2J"
ANSWER_SECONDS = 3.0
LISTEN_SECONDS = 30.0


def stty_settings():
    return subprocess.run(["stty", "-g"], stdin=0, capture_output=True, text=True).stdout.strip()


def end_of_attributes(data):
    """Where the device-attributes answer (ESC [ ? ... c) ends, or -1."""
    start = data.find(b"\x1b[?")
    while start >= 0:
        end = start + 3
        while end < len(data) and data[end] in b"0123456789;":
            end += 1
        if end < len(data) and data[end : end + 1] == b"c":
            return end + 1
        start = data.find(b"\x1b[?", start + 1)
    return -1


def read_until(done, seconds, sink=None):
    data = b""
    deadline = time.monotonic() + seconds
    while not done(data):
        left = deadline - time.monotonic()
        if left <= 0:
            break
        ready, _, _ = select.select([0], [], [], left)
        if ready:
            chunk = os.read(0, 4096)
            if not chunk:
                break
            data += chunk
            if sink:
                sink(data)
    return data


def terminal_answers():
    """The answers to QUERIES with the device attributes cut off, as text with escapes shown."""
    saved = termios.tcgetattr(0)
    try:
        tty.setraw(0)
        os.write(1, QUERIES)
        data = read_until(lambda d: end_of_attributes(d) >= 0, ANSWER_SECONDS)
    finally:
        termios.tcsetattr(0, termios.TCSANOW, saved)
    os.write(1, CLEAR)
    end = end_of_attributes(data)
    if end < 0:
        return {"answers": printable(data), "attributes": False}
    begin = data.rfind(b"\x1b[?", 0, end)
    return {"answers": printable(data[:begin] + data[end:]), "attributes": True}


def printable(data):
    return data.decode("latin-1").encode("unicode_escape").decode("ascii")


def write_json(path, value):
    with open(path + ".part", "w", encoding="utf-8") as out:
        json.dump(value, out, indent=1)
    os.rename(path + ".part", path)


def wait_for_driver(out_dir):
    """Until the driver has looked at the terminal as it is (its file "go"), at most a minute."""
    deadline = time.monotonic() + 60
    while not os.path.exists(os.path.join(out_dir, "go")) and time.monotonic() < deadline:
        time.sleep(0.05)


def listen(out_dir):
    """The bytes that reach a program after vorn, until the driver types Z."""
    saved = termios.tcgetattr(0)
    path = os.path.join(out_dir, "after-bytes")

    def keep(data):
        with open(path, "w", encoding="ascii") as out:
            out.write(printable(data))

    try:
        tty.setraw(0)
        keep(b"")
        data = read_until(lambda d: b"Z" in d, LISTEN_SECONDS, keep)
    finally:
        termios.tcsetattr(0, termios.TCSANOW, saved)
    return printable(data)


def main():
    out_dir, vorn, work_dir = sys.argv[1:4]
    if "--shell-keyboard-flags" in sys.argv[4:]:
        os.write(1, SHELL_KEYBOARD_FLAGS)
    # vorn breaks off or suspends its whole job at Ctrl-C and Ctrl-Z, this script included, and
    # so does the tty when they reach it after vorn: caught (not ignored, which vorn would
    # inherit), so that the record after vorn is written.
    signal.signal(signal.SIGINT, lambda *_: None)
    signal.signal(signal.SIGTSTP, lambda *_: None)
    before = {"stty": stty_settings(), "tty": os.ttyname(0), **terminal_answers()}
    before["environment"] = {name: os.environ.get(name, "") for name in ("TERM", "COLORTERM")}
    write_json(os.path.join(out_dir, "before.json"), before)
    wait_for_driver(out_dir)
    with subprocess.Popen([vorn], cwd=work_dir) as program:
        write_json(os.path.join(out_dir, "vorn.json"), {"pid": program.pid})
        status = program.wait()
    # On the clock the driver reads too (CLOCK_MONOTONIC), for the time from a key to the end.
    ended_at = time.monotonic()
    after = {"status": status, "ended_at": ended_at, "stty": stty_settings(),
             **terminal_answers()}
    write_json(os.path.join(out_dir, "after.json"), after)
    after["bytes"] = listen(out_dir)
    write_json(os.path.join(out_dir, "result.json"), {"before": before, "after": after})


if __name__ == "__main__":
    main()
