#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""vorn in real terminal emulators under Xvfb, driven with real X key events and X selections.

Each session starts the terminal afresh with in_terminal.py as its command, which records the
terminal before and after vorn; this driver types into the window through XTEST (xdotool),
pastes through the primary selection (xclip and a middle click), takes screenshots (ImageMagick)
and checks what the files, the exit code and the terminal show.

The Linux console has a driver of its own (linux_console.py), reached through the same table.

Usage: real_terminals.py --terminal NAME --display N --vorn PATH [--keep DIR]
Exit status 0 when every check passes, 1 when one fails, 77 when the terminal is not installed.
A check that emulator_table.py marks as waiting for the program's side is reported without
failing while it fails; once it passes, it fails the run until it is taken off that list.
"""
import argparse
import contextlib
import os
import re
import shutil
import sys
import tempfile
import time

# Nothing is written into the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from emulator_table import TERMINALS  # noqa: E402
from screen_shot import (cell_box, contrast, cursor_shapes, difference_box,  # noqa: E402
                         dominant_colour, form_grid)
from x_session import TerminalWindow, XDisplay  # noqa: E402

HERE = os.path.dirname(os.path.abspath(__file__))
RECORD_FIELDS = [">N Station One", ">S Ivan Petrov", ">M 1234567", ">T 0230084501000700"]
# One line to a field; Ctrl-C, Ctrl-Z, Esc and an F10 sequence inside must end nothing.
PASTE = "Station\x03 One\x1a\nIvan\x1b\x1b[21~ Petrov\n123-45-67\n02:30-08:45\n"
# Where the terminal cannot mark a paste, all of it is keys as if typed: control characters
# act, and a filled group ends its edit before a line end would end the next one. What can be
# typed, then.
UNMARKED_PASTE = "Station One\nIvan Petrov\n123456702300845"


# Ctrl+Left from the end to the start of "Sidorov", Home, Ctrl+Right to the blank after "Ivan".
WORD_MOVES = [("type", "Ivan Sidorov"), ("key", "ctrl+Left"), ("type", "X"), ("key", "Home"),
              ("key", "ctrl+Right"), ("type", ".")]
WORD_MOVED = ">N Ivan. XSidorov"
SKIPPED = 77
# The cell the cursor stands in at start, in the first field (0-based column and row).
FIRST_FIELD = (39, 5)
HELP_ROW = 23
LEAST_CONTRAST = 3.0


def pasted_fields(terminal):
    """RECORD_FIELDS, or what is left of the paste where the terminal drops its control
    characters (the rest of the F10 sequence is then plain text), shows them as pictures or
    blanks its Esc bytes."""
    if not terminal.marks_paste:
        return RECORD_FIELDS
    if terminal.pasted_controls in ("drop", "pictures"):
        return [RECORD_FIELDS[0], ">S Ivan[21~ Petrov", *RECORD_FIELDS[2:]]
    if terminal.pasted_controls == "blank":
        return [RECORD_FIELDS[0], ">S Ivan  [21~ Petrov", *RECORD_FIELDS[2:]]
    return RECORD_FIELDS


class Checks:
    """Named checks; those the terminal's table entry marks as waiting are kept apart, and one
    of them that passes is a failure: the list must say what still waits."""

    def __init__(self, terminal):
        self.terminal = terminal
        self.failures = []
        self.waiting_failures = []
        self.made = set()

    def check(self, name, ok, detail):
        self.made.add(name)
        waits = self.terminal.waiting.get(name)
        if ok and waits:
            mark = "PASSES"
            self.failures.append(f"{name} passes: take it off the terminal's waiting list")
        else:
            mark = "ok" if ok else ("WAITING" if waits else "FAIL")
        print(f"[{self.terminal.name}] {mark:7} {name}: {detail}", flush=True)
        if ok:
            return
        if waits:
            self.waiting_failures.append(f"{name} (waits for {waits})")
        else:
            self.failures.append(name)

    def finish(self):
        """Waiting checks that no scenario made are stale entries."""
        for name in sorted(set(self.terminal.waiting) - self.made):
            print(f"[{self.terminal.name}] FAIL    {name}: waiting, but no such check is made")
            self.failures.append(name)
        for waiting in self.waiting_failures:
            print(f"[{self.terminal.name}] still waiting: {waiting}")
        return 1 if self.failures else 0

    def note(self, text):
        print(f"[{self.terminal.name}] seen    {text}", flush=True)

    @contextlib.contextmanager
    def session(self, name, keep):
        """A scratch directory for one session, under `keep` if given and else removed after;
        the session is timed, and a timeout in it fails the check `name`."""
        directory = tempfile.mkdtemp(prefix=f"vorn-{self.terminal.name}-{name}-", dir=keep)
        started = time.monotonic()
        try:
            yield directory
        except TimeoutError as error:
            self.check(name, False, f"timed out: {error}")
        print(f"[{self.terminal.name}] {name} took {time.monotonic() - started:.1f} s", flush=True)
        if keep is None:
            shutil.rmtree(directory, ignore_errors=True)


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


def keyboard_flags(answers):
    """The keyboard protocol's flags in a record's answers, or None where it gave none."""
    found = re.search(r"\\x1b\[\?(\d+)u", answers)
    return int(found.group(1)) if found else None


def box_size(box):
    return (box[2] - box[0] + 1, box[3] - box[1] + 1) if box else None


def alt_modes(answers):
    """The terminal's answers to DECRQM 1036 and 1039 (Meta and Alt send Esc): 1 set, 2 reset,
    0 not known; absent where it did not answer."""
    return {mode: int(value) for mode, value in re.findall(r"\[\?(1036|1039);(\d)\$y", answers)}


def check_left_as_found(checks, result, cursor):
    before, after = result["before"], result["after"]
    checks.check("stty restored", before["stty"] == after["stty"],
                 f"{before['stty']} before, {after['stty']} after")
    answers = [record["answers"] or "none" for record in (before, after)]
    modes = [alt_modes(answer) for answer in answers]
    checks.check("Alt modes restored", modes[0] == modes[1],
                 f"DECRQM 1036 and 1039 {modes[0] or 'unanswered'} before, "
                 f"{modes[1] or 'unanswered'} after")
    # Only the cursor's answers: the Alt modes are checked apart.
    answers = [re.sub(r"\\x1b\[\?10(36|39);\d\$y", "", answer) for answer in answers]
    checks.check("cursor style restored", same_cursor(*answers),
                 f"answers {answers[0]} before, {answers[1]} after")
    if "$r" not in before["answers"]:
        # No DECRQSS answer: the cursor's shape on the empty screen, as the screenshots show it
        # (the largest of several, as a blinking cursor may be off in some).
        sizes = [box_size(cursor.get(when)) for when in ("before", "after")]
        same = sizes[0] is not None and sizes[1] is not None and all(
            abs(a - b) <= 1 for a, b in zip(*sizes))
        checks.check("cursor shape restored", same,
                     f"{sizes[0]} px before, {sizes[1]} px after (screenshots)")
    flags = [keyboard_flags(record["answers"]) for record in (before, after)]
    if checks.terminal.keyboard_protocol or flags[0] is not None:
        checks.check("keyboard flags restored", flags[0] is not None and flags[0] == flags[1],
                     f"{flags[0]} before, {flags[1]} after")
    # Without the X selection only the key after leaving comes.
    wanted = "after-pasteZ" if checks.terminal.x_selection else "Z"
    checks.check("no paste or mouse mode left", after["bytes"] == wanted,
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
    check_left_as_found(checks, result, window.cursor)
    blinking = window.blinking
    checks.check("cursor blinking restored", blinking["before"] == blinking["after"],
                 f"{blinking['before']} before, {blinking['after']} after (screenshots)")
    env = result["before"]["environment"]
    checks.note(f"TERM={env['TERM']} COLORTERM={env['COLORTERM'] or '(unset)'}")


def move_by_words(window):
    for kind, what in WORD_MOVES:
        if kind == "type":
            window.type(what)
        else:
            window.key(what)


def check_help_line(checks, window):
    window.wait_until_quiet()
    if not checks.terminal.x_selection:
        checks.note("the help line: no X selection to read it through")
        return
    picture = window.steady_shot("help")
    picture.grid = form_grid(picture)
    first, last = cell_box(picture, 1, HELP_ROW), cell_box(picture, 78, HELP_ROW)
    # A drag the terminal took for a click (on a loaded machine) selects nothing: once more.
    for _ in range(3):
        text = window.selected_text((first[0] + first[2]) // 2, (last[0] + last[2]) // 2,
                                    (first[1] + first[3]) // 2)
        if text:
            break
    shown = " ".join(text.split()) if text else None
    wanted = checks.terminal.help_line
    checks.check("help line", shown == wanted, f"row 24 reads {shown!r}")


def scenario_ctrl_s(checks, window):
    """Ctrl+S records, after the help line is read and a name is edited with Ctrl+arrows."""
    def edit(w):
        check_help_line(checks, w)
        move_by_words(w)

    result = record_session(checks, window, "ctrl+s", edit)
    lines = submission_lines(window.work)
    checks.check("ctrl+s records", result["after"]["status"] == 0 and lines is not None,
                 f"exit {result['after']['status']}, ADM_VORN.ME {lines[:1] if lines else None}")
    checks.check("Ctrl+arrows move by words", fields_present(lines, [WORD_MOVED]),
                 f"ADM_VORN.ME {lines[:1] if lines else None}")


def scenario_f10_kept(checks, window):
    """F10 in a terminal that keeps it for its menu: the program must not see it. Pressed once
    the form stands drawn, as its user would: a terminal still starting may pass it on."""
    window.wait_until_quiet()
    window.steady_shot("before-f10")
    check_help_line(checks, window)
    window.wait_until_quiet()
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
        w.paste(PASTE if checks.terminal.marks_paste else UNMARKED_PASTE)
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
    insert.grid = overwrite.grid = form_grid(insert)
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
    shapes = cursor_shapes(insert, overwrite, FIRST_FIELD)
    checks.check("cursor underline then block", shapes["insert"] == "underline" and
                 shapes["overwrite"] == "block", shapes["detail"])
    check_cursor_place(checks, insert, overwrite, shapes)
    colour = dominant_colour(insert)
    checks.note(f"form background {colour}, cursor colour {shapes.get('colour', 'not seen')}")
    environment = window.result_of_start()["environment"]
    if environment["COLORTERM"] in ("truecolor", "24bit"):
        checks.check("direct colour", colour == "#0000aa", f"form background {colour}")


def check_cursor_place(checks, insert, overwrite, shapes):
    """The cursor stands in the first field's first cell (where the two modes' pictures differ),
    and its colour stands out against the field's background by at least 3:1."""
    box = difference_box(insert, overwrite)
    if box is None or "colour" not in shapes:
        # Where insert and overwrite look the same, the shapes' check says so.
        checks.note("the cursor's place and contrast: no cursor told apart by Ins")
        return
    column, row = insert.cell_at((box[0] + box[2]) / 2, (box[1] + box[3]) / 2)
    checks.check("cursor in the first field", (column, row) == FIRST_FIELD,
                 f"column {column + 1}, row {row + 1}")
    ratio = contrast(bytes.fromhex(shapes["colour"][1:]), shapes["field"])
    checks.check("cursor stands out", ratio >= LEAST_CONTRAST,
                 f"cursor {shapes['colour']} on field #{shapes['field'].hex()}: {ratio:.1f}:1")


# Field 26, the modem's speed: its left marker's cell (0-based) and width.
SPEED_FIELD = (71, 11)
SPEED_WIDTH = 5


def speed_field_text(window):
    """What field 26 shows with its markers, as a selection of its row reads it, blanks left
    out."""
    window.wait_until_quiet()
    picture = window.steady_shot("speed")
    picture.grid = form_grid(picture)
    column, row = SPEED_FIELD
    # A drag takes the cells up to the one it ends in: it ends one past the right marker.
    first, last = cell_box(picture, column, row), cell_box(picture, column + SPEED_WIDTH + 2, row)
    for _ in range(3):
        text = window.selected_text((first[0] + first[2]) // 2, (last[0] + last[2]) // 2,
                                    (first[1] + first[3]) // 2)
        if text:
            return "".join(text.split())
    return None


def scenario_alt_keys(checks, window):
    """Alt+X in a text field types nothing (it ends the edit, which starts again); é is typed as
    e; Alt+D in the modem's speed after a digit empties the field and ends the edit; Alt+8 there
    changes nothing and the edit goes on."""
    window.wait_until_quiet()
    window.type("Station Alpha")
    press_and_settle(window, "alt+x")
    window.key("End")
    window.type(" é")
    for _ in range(9):  # 1 wraps to 34, then up to 26
        window.key("Up")
    window.type("9")
    press_and_settle(window, "alt+d")
    emptied = speed_field_text(window)
    checks.check("Alt+D empties the digit field", emptied == "\u25a0\u25a0",
                 f"field 26 reads {emptied!r} right after Alt+D")
    # A new edit has begun: its first key replaces what is there, so a 1 after the Alt+D and
    # one after the Alt+8 show whether either ended the edit.
    window.type("1")
    press_and_settle(window, "alt+8")
    window.type("2")
    key = "F10" if checks.terminal.f10 else "ctrl+s"
    window.key("Return")
    window.key(key)
    if window.wait_for_file("ADM_VORN.ME", 20):
        window.key("space")
    elif window.status() is None:
        window.key("ctrl+c")
    result = window.finish()
    lines = submission_lines(window.work) or []
    name = next((line for line in lines if line.startswith(">N ")), None)
    speed = next((line for line in lines if line.startswith(">L ")), None)
    checks.check("Alt+X types nothing, é is e", name == ">N Station Alpha e",
                 f"exit {result['after']['status']}, ADM_VORN.ME {name!r}")
    checks.check("Alt+8 changes nothing", speed == ">L 12", f"ADM_VORN.ME {speed!r}")
    before = alt_modes(result["before"]["answers"])
    checks.note(f"DECRQM answers before vorn: 1036 {before.get('1036', 'none')}, "
                f"1039 {before.get('1039', 'none')}")


# Keys that the legacy encodings fold together, told apart as on the PC where the terminal
# reports every key: Ctrl+Backspace is the PC's 127, which the editor ignores (legacy: Backspace),
# the keypad's Left moves (NumLock off), and its Enter moves on.
PROTOCOL_KEYS = [("type", "abc"), ("key", "ctrl+BackSpace"), ("key", "KP_Left"), ("type", "X"),
                 ("key", "KP_Enter"), ("type", "Ivan")]
PROTOCOL_FIELDS = [">N abXc", ">S Ivan"]


def scenario_protocol_keys(checks, window):
    def press(w):
        for kind, what in PROTOCOL_KEYS:
            if kind == "type":
                w.type(what)
            else:
                w.key(what)

    key = "F10" if checks.terminal.f10 else "ctrl+s"
    result = record_session(checks, window, key, press)
    lines = submission_lines(window.work)
    checks.check("keys told apart", result["after"]["status"] == 0 and
                 fields_present(lines, PROTOCOL_FIELDS),
                 f"exit {result['after']['status']}, ADM_VORN.ME {lines[:2] if lines else None}")


def scenarios(terminal):
    yield "record", scenario_record
    if terminal.f10:
        yield "ctrl-s", scenario_ctrl_s
    else:
        yield "f10", scenario_f10_kept
    yield "esc", lambda c, w: scenario_ending(c, w, "Escape", 0)
    yield "ctrl-c", lambda c, w: scenario_ending(c, w, "ctrl+c", 255)
    if terminal.x_selection:
        yield "paste", scenario_paste
    yield "cursor", scenario_cursor
    if terminal.alt_eighth_bit:
        yield "alt-keys", scenario_alt_keys
    if terminal.keyboard_protocol:
        yield "protocol-keys", scenario_protocol_keys


def check_readme(checks):
    """The documented list of the terminals where F10 reaches the program, against the table."""
    with open(os.path.join(HERE, "..", "..", "docs", "terminals.md"), encoding="utf-8") as page:
        text = page.read()
    section = text[text.index("## F10 in terminal emulators"):]
    section = section[: section.index("\n## ")]
    passes = " ".join(section[section.rindex("\n- ", 0, section.index("F10 reaches the program")):
                              section.index("F10 reaches the program")].split())
    names = [name.strip() for name in passes.lstrip("- ").rstrip(": ").split(",")]
    line_start = f"\n- {checks.terminal.label}:"
    kept = line_start in section
    said = "passes F10 on" if checks.terminal.label in names else (
        "keeps F10" if kept else "does not say")
    setting = checks.terminal.f10_setting
    if kept and setting:
        line = section[section.index(line_start):].split("\n- ", 2)[1]
        said += f", given back by {setting}" if setting in line else ", its setting not named"
    given_back = f", given back by {setting}" if setting else ""
    expected = "passes F10 on" if checks.terminal.f10 and not setting else "keeps F10" + given_back
    checks.check("docs on F10", said == expected, f"docs/terminals.md {said}")


def run(terminal, display, vorn, keep):
    checks = Checks(terminal)
    check_readme(checks)
    if terminal.first_start:
        with checks.session("first-start", keep) as directory:
            TerminalWindow(terminal, display, vorn, directory, HERE).first_start()
    for name, scenario in scenarios(terminal):
        with checks.session(name, keep) as directory:
            window = TerminalWindow(terminal, display, vorn, directory, HERE)
            window.watch_blinking = name == "record"
            try:
                window.start()
                scenario(checks, window)
            finally:
                window.close()
    return checks


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--terminal", required=True, choices=sorted(TERMINALS))
    parser.add_argument("--display", type=int, required=True)
    parser.add_argument("--vorn", required=True)
    parser.add_argument("--keep", help="keep each session's files and screenshots here")
    options = parser.parse_args()
    terminal = TERMINALS[options.terminal]
    program = terminal.program()
    if not shutil.which(program):
        print(f"{program} is not installed", flush=True)
        return SKIPPED
    if options.keep:
        os.makedirs(options.keep, exist_ok=True)
    vorn = os.path.abspath(options.vorn)
    if terminal.console:
        from linux_console import run_console  # noqa: E402
        checks = Checks(terminal)
        check_readme(checks)
        if not run_console(checks, vorn, options.keep, RECORD_FIELDS, check_cursor_place):
            return SKIPPED
        return checks.finish()
    with XDisplay(options.display) as display:
        checks = run(terminal, display.number, vorn, options.keep)
    return checks.finish()


if __name__ == "__main__":
    sys.exit(main())
