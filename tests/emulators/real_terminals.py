#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""vorn in real terminal emulators under Xvfb, driven with real X key events and X selections.

Each session starts the terminal afresh with in_terminal.py as its command, which records the
terminal before and after vorn; this driver types into the window through XTEST (xdotool),
pastes through the primary selection (xclip and a middle click), takes screenshots (ImageMagick)
and checks what the files, the exit code and the terminal show.

Usage: real_terminals.py --terminal NAME --display N --vorn PATH [--waiting] [--keep DIR]
Exit status 0 when every check passes, 1 when one fails, 77 when the terminal is not installed.
--waiting runs only the checks emulator_table.py marks as waiting for the program, and fails
while one of them still fails.
"""
import argparse
import os
import shutil
import sys
import tempfile
import time

# Nothing is written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from emulator_table import TERMINALS  # noqa: E402
from screen_shot import cursor_shapes, difference_box, dominant_colour  # noqa: E402
from x_session import TerminalWindow, XDisplay  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD_FIELDS = [">N Station One", ">S Ivan Petrov", ">M 1234567", ">T 0230084501000700"]
# One line to a field; Ctrl-C, Ctrl-Z, Esc and an F10 sequence inside must end nothing.
PASTE = "Station\x03 One\x1a\nIvan\x1b\x1b[21~ Petrov\n123-45-67\n02:30-08:45\n"


def pasted_fields(terminal):
    """RECORD_FIELDS, or what is left of the paste where the terminal drops its Esc bytes: the
    rest of the F10 sequence is then plain text."""
    if terminal.pasted_escape:
        return RECORD_FIELDS
    return [RECORD_FIELDS[0], ">S Ivan[21~ Petrov", *RECORD_FIELDS[2:]]
SKIPPED = 77


class Checks:
    """Named checks; those the terminal's table entry marks as waiting are kept apart."""

    def __init__(self, terminal, waiting_only):
        self.terminal = terminal
        self.waiting_only = waiting_only
        self.failures = []
        self.waiting_failures = []

    def wanted(self, name):
        return not self.waiting_only or name in self.terminal.waiting

    def check(self, name, ok, detail):
        if not self.wanted(name):
            return
        waits = self.terminal.waiting.get(name)
        mark = "ok" if ok else ("WAITING" if waits and not self.waiting_only else "FAIL")
        print(f"[{self.terminal.name}] {mark:7} {name}: {detail}", flush=True)
        if ok:
            return
        if waits and not self.waiting_only:
            self.waiting_failures.append(f"{name} (waits for {waits})")
        else:
            self.failures.append(name)

    def note(self, text):
        print(f"[{self.terminal.name}] seen    {text}", flush=True)


def submission_lines(work):
    path = os.path.join(work, "ADM_VORN.ME")
    if not os.path.exists(path):
        return None
    with open(path, "rb") as submission:
        return submission.read().decode("cp866").split("\r\n")


def fields_present(lines, wanted):
    return lines is not None and all(line in lines for line in wanted)


def same_cursor(before, after):
    """Whether two answers say the same cursor. DECSCUSR 0 and 1 are both the blinking block,
    and kitty says 1 for the cursor it starts with but 0 once it has been set to 1."""
    return before.replace("$r0 q", "$r1 q") == after.replace("$r0 q", "$r1 q")


def check_left_as_found(checks, result):
    before, after = result["before"], result["after"]
    checks.check("stty restored", before["stty"] == after["stty"],
                 f"{before['stty']} before, {after['stty']} after")
    answers = [record["answers"] or "none" for record in (before, after)]
    checks.check("cursor style restored", same_cursor(*answers),
                 f"answers {answers[0]} before, {answers[1]} after")
    checks.check("no paste or mouse mode left", after["bytes"] == "after-pasteZ",
                 f"a paste and a key after leaving read as {after['bytes']!r}")


def record_session(checks, window, key, fields_typed):
    """Types the fields (or pastes), records with KEY, finishes with a key, and checks."""
    fields_typed(window)
    window.key(key)
    if window.wait_for_file("ADM_VORN.ME", 20):
        window.key("space")
    elif window.status() is None:
        window.key("ctrl+c")
    return window.finish()


def type_fields(window):
    for text in ("Station One", "Ivan Petrov"):
        window.type(text)
        window.key("Return")
    window.type("123456702300845")


def scenario_record(checks, window):
    key = "F10" if checks.terminal.f10 else "ctrl+s"
    result = record_session(checks, window, key, type_fields)
    lines = submission_lines(window.work)
    checks.check(f"{key} records", result["after"]["status"] == 0 and
                 fields_present(lines, RECORD_FIELDS),
                 f"exit {result['after']['status']}, ADM_VORN.ME {lines[:4] if lines else None}")
    check_left_as_found(checks, result)
    blinking = window.blinking
    checks.check("cursor blinking restored", blinking["before"] == blinking["after"],
                 f"{blinking['before']} before, {blinking['after']} after (screenshots)")
    env = result["before"]["environment"]
    checks.note(f"TERM={env['TERM']} COLORTERM={env['COLORTERM'] or '(unset)'}")


def scenario_ctrl_s(checks, window):
    result = record_session(checks, window, "ctrl+s", lambda w: w.type("Q"))
    lines = submission_lines(window.work)
    checks.check("ctrl+s records", result["after"]["status"] == 0 and
                 fields_present(lines, [">N Q"]),
                 f"exit {result['after']['status']}, ADM_VORN.ME {lines[:1] if lines else None}")


def scenario_f10_kept(checks, window):
    """F10 in a terminal that keeps it for its menu: the program must not see it. Pressed once
    the form stands drawn, as its user would: a terminal still starting may pass it on."""
    window.wait_until_quiet()
    window.steady_shot("before-f10")
    read = window.vorn_bytes_read()
    window.key("F10")
    reached = window.wait_for_read(read, 3)
    checks.check("F10 kept by the terminal", not reached,
                 "F10 reached vorn" if reached else "vorn read nothing for F10")
    window.key("Escape")
    window.key("ctrl+c")
    window.finish()


def scenario_ending(checks, window, key, status):
    window.type("abc")
    window.key(key)
    result = window.finish()
    after = result["after"]
    absent = not os.path.exists(os.path.join(window.work, "ADM_VORN.ME"))
    checks.check(f"{key} leaves", after["status"] == status and absent,
                 f"exit {after['status']}, ADM_VORN.ME {'absent' if absent else 'written'}")
    checks.check(f"stty restored after {key}", result["before"]["stty"] == after["stty"],
                 after["stty"])


def scenario_paste(checks, window):
    def paste(w):
        read = w.vorn_bytes_read()
        w.paste(PASTE)
        w.wait_for_read(read, 10)
        w.wait_until_quiet()

    key = "F10" if checks.terminal.f10 else "ctrl+s"
    status = record_session(checks, window, key, paste)["after"]["status"]
    lines = submission_lines(window.work)
    checks.check("paste lands in the fields",
                 status == 0 and fields_present(lines, pasted_fields(checks.terminal)),
                 f"exit {status}, ADM_VORN.ME {lines[:4] if lines else None}")


def press_and_settle(window, key):
    read = window.vorn_bytes_read()
    window.key(key)
    window.wait_for_read(read, 5)
    window.wait_until_quiet()


def scenario_cursor(checks, window):
    window.wait_until_quiet()
    insert = window.steady_shot("insert")
    press_and_settle(window, "Insert")
    overwrite = window.steady_shot("overwrite")
    # A letter typed moves the cursor one cell on: the pictures differ in two cells where the
    # cursor shows, in the letter's cell alone where it is drawn unseen. Typed last, as a cell
    # typed and emptied again may have other colours under a block that takes them.
    press_and_settle(window, "Insert")
    press_and_settle(window, "x")
    typed = window.steady_shot("typed")
    window.key("Escape")
    window.finish()
    box = difference_box(insert, typed)
    width = (box[2] - box[0] + 1) / insert.cell_width() if box else 0
    checks.check("cursor seen in the field", width > 1.5,
                 f"typing a letter changed {width:.1f} cells' width")
    shapes = cursor_shapes(insert, overwrite)
    if checks.terminal.cursor_shapes:
        checks.check("cursor underline then block", shapes["insert"] == "underline" and
                     shapes["overwrite"] == "block", shapes["detail"])
    else:
        checks.note(f"cursor: {shapes['detail']}")
    colour = dominant_colour(insert)
    checks.note(f"form background {colour}, cursor colour {shapes.get('colour', 'not seen')}")
    environment = window.result_of_start()["environment"]
    if environment["COLORTERM"] in ("truecolor", "24bit"):
        checks.check("direct colour", colour == "#0000aa", f"form background {colour}")


def scenarios(terminal):
    yield "record", scenario_record
    if terminal.f10:
        yield "ctrl-s", scenario_ctrl_s
    else:
        yield "f10", scenario_f10_kept
    yield "esc", lambda c, w: scenario_ending(c, w, "Escape", 0)
    yield "ctrl-c", lambda c, w: scenario_ending(c, w, "ctrl+c", 255)
    yield "paste", scenario_paste
    yield "cursor", scenario_cursor


# The checks each scenario makes, so that --waiting starts only the sessions it needs.
SCENARIO_CHECKS = {
    "record": {"cursor style restored", "cursor blinking restored", "no paste or mouse mode left",
               "stty restored"},
    "paste": {"paste lands in the fields"},
    "cursor": {"cursor seen in the field", "cursor underline then block", "direct colour"},
}


def check_readme(checks):
    """The README's list of the terminals where F10 reaches the program, against the table."""
    with open(os.path.join(HERE, "..", "..", "README.md"), encoding="utf-8") as readme:
        text = readme.read()
    section = text[text.index("### F10 in terminal emulators"):]
    section = section[: section.index("\n## ")]
    passes = " ".join(section[section.rindex("\n- ", 0, section.index("F10 reaches the program")):
                              section.index("F10 reaches the program")].split())
    names = [name.strip() for name in passes.lstrip("- ").rstrip(": ").split(",")]
    kept = f"\n- {checks.terminal.label}:" in section
    said = "passes F10 on" if checks.terminal.label in names else (
        "keeps F10" if kept else "does not say")
    expected = "passes F10 on" if checks.terminal.f10 else "keeps F10"
    checks.check("README on F10", said == expected, f"the README {said}")


def run(terminal, display, vorn, keep, waiting_only):
    checks = Checks(terminal, waiting_only)
    check_readme(checks)
    for name, scenario in scenarios(terminal):
        if waiting_only and not SCENARIO_CHECKS.get(name, set()) & set(terminal.waiting):
            continue
        directory = tempfile.mkdtemp(prefix=f"vorn-{terminal.name}-{name}-", dir=keep)
        started = time.monotonic()
        window = TerminalWindow(terminal, display, vorn, directory, HERE)
        window.watch_blinking = name == "record"
        try:
            window.start()
            scenario(checks, window)
        except TimeoutError as error:
            checks.check(name, False, f"timed out: {error}")
        finally:
            window.close()
        print(f"[{terminal.name}] {name} took {time.monotonic() - started:.1f} s", flush=True)
        if keep is None:
            shutil.rmtree(directory, ignore_errors=True)
    return checks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--terminal", required=True, choices=sorted(TERMINALS))
    parser.add_argument("--display", type=int, required=True)
    parser.add_argument("--vorn", required=True)
    parser.add_argument("--keep", help="keep each session's files and screenshots here")
    parser.add_argument("--waiting", action="store_true")
    options = parser.parse_args()
    terminal = TERMINALS[options.terminal]
    if not shutil.which(terminal.command[0]):
        print(f"{terminal.command[0]} is not installed", flush=True)
        return SKIPPED
    if options.keep:
        os.makedirs(options.keep, exist_ok=True)
    with XDisplay(options.display) as display:
        checks = run(terminal, display.number, os.path.abspath(options.vorn), options.keep,
                     options.waiting)
    for waiting in checks.waiting_failures:
        print(f"[{terminal.name}] still waiting: {waiting}")
    return 1 if checks.failures else 0


if __name__ == "__main__":
    sys.exit(main())
