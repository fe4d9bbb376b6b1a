#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""Esc to the end of the program in real terminal emulators under Xvfb: how long after a real X
key event for Esc vorn has ended, and how much of that is vorn's own (from its first read of the
key's bytes to its end), where the Esc timer shows when the terminal sends Esc as a lone byte.

Each round starts the terminal afresh with tests/emulators/in_terminal.py inside, waits until
vorn is quiet (its questions answered, the form drawn), presses Esc with xdotool and watches
vorn's read count (/proc/PID/io) every half millisecond; in_terminal.py notes when vorn ended on
the same clock (CLOCK_MONOTONIC). Medians over the rounds.

Usage: esc_in_terminals.py --vorn PATH [--old PATH] [--terminal NAME]... [--rounds N]
                           [--display N]
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

sys.dont_write_bytecode = True
HERE = os.path.dirname(os.path.abspath(__file__))
EMULATORS = os.path.join(HERE, "..", "tests", "emulators")
sys.path.insert(0, EMULATORS)

from emulator_table import TERMINALS  # noqa: E402
from x_session import TerminalWindow, XDisplay  # noqa: E402

POLL_SECONDS = 0.0005
KEY_SECONDS = 10


def one_round(terminal, display, vorn):
    """Milliseconds from the key to the end, and from vorn's read of it to the end."""
    with tempfile.TemporaryDirectory(prefix=f"vorn-esc-{terminal.name}-") as directory:
        window = TerminalWindow(terminal, display, vorn, directory, EMULATORS)
        try:
            window.start()
            window.wait_until_quiet()
            read = window.vorn_bytes_read()
            # Not waited for: xdotool sleeps after its key, while vorn reads it.
            pressed = time.monotonic()
            typist = subprocess.Popen(["xdotool", "key", "Escape"])
            seen = None
            while seen is None:
                io = window.vorn_io()
                if io is None or io[0] > read:
                    seen = time.monotonic()
                elif seen is None and time.monotonic() - pressed > KEY_SECONDS:
                    typist.kill()
                    raise TimeoutError(f"{terminal.name}: vorn read nothing of Esc")
                time.sleep(POLL_SECONDS)
            typist.wait(KEY_SECONDS)
            after = window.finish()["after"]
        finally:
            window.close()
    if after["status"] != 0:
        raise RuntimeError(f"{terminal.name}: Esc ended vorn with {after['status']}")
    ended = after["ended_at"]
    return (ended - pressed) * 1000, (ended - seen) * 1000


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--vorn", required=True)
    parser.add_argument("--old", help="an older binary, measured in the same rounds")
    parser.add_argument("--terminal", action="append", choices=sorted(TERMINALS))
    parser.add_argument("--rounds", type=int, default=7)
    parser.add_argument("--display", type=int, default=70)
    options = parser.parse_args()
    names = options.terminal or ["xterm", "kitty"]
    binaries = [("vorn", os.path.abspath(options.vorn))]
    if options.old:
        binaries.append(("old", os.path.abspath(options.old)))
    figures = {}
    with XDisplay(options.display) as display:
        for _ in range(options.rounds):
            for name in names:
                for label, vorn in binaries:
                    figures.setdefault((name, label), []).append(
                        one_round(TERMINALS[name], display.number, vorn))
    print("terminal binary key_to_exit_ms vorn_read_to_exit_ms (medians of "
          f"{options.rounds} rounds)")
    for (name, label), rounds in figures.items():
        key = statistics.median(total for total, _ in rounds)
        own = statistics.median(part for _, part in rounds)
        print(f"{name} {label} {key:.1f} {own:.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
