# SPDX-License-Identifier: MIT
"""The X server and one terminal window on it: start, find the window, type, paste, look."""
import contextlib
import json
import os
import re
import signal
import subprocess
import sys
import termios
import time

from emulator_table import SCREENRC, TWMRC
from screen_shot import Picture, cursor_box

START_SECONDS = 60
STEP = 0.05


def wait_for(condition, seconds, what):
    deadline = time.monotonic() + seconds
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            raise TimeoutError(what)
        time.sleep(STEP)


def group_runs(group):
    """Whether a process of the process group GROUP still runs (a zombie nobody reaps aside)."""
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        try:
            with open(f"/proc/{entry}/stat", encoding="ascii", errors="replace") as stat:
                state, _, process_group = stat.read().rsplit(")", 1)[1].split()[:3]
        except (OSError, ValueError):
            continue
        if int(process_group) == group and state != "Z":
            return True
    return False


def stop(process):
    """Ends a process this driver started, and its process group, by their id: the whole group,
    also once the first has ended, since what it started there (the services of a terminal's
    D-Bus session) outlives it and would go on writing into the session's directory."""
    for ending, seconds in ((signal.SIGTERM, 5), (signal.SIGKILL, 5)):
        if process.poll() is None or group_runs(process.pid):
            try:
                os.killpg(process.pid, ending)
            except ProcessLookupError:
                pass
        deadline = time.monotonic() + seconds
        while process.poll() is None or group_runs(process.pid):
            if time.monotonic() > deadline:
                break
            time.sleep(STEP)
        else:
            return
    process.wait()


class XDisplay:
    """Xvfb for the life of the block, on display N or, when another run holds that one, on the
    next free one up to :99."""

    def __init__(self, number):
        self.number = number
        self.server = None

    def __enter__(self):
        for number in range(self.number, 100):
            if not os.path.exists(f"/tmp/.X{number}-lock"):
                if self.start(number):
                    self.number = number
                    return self
                stop(self.server)
        raise RuntimeError(f"no free display from :{self.number} on")

    def start(self, number):
        self.server = subprocess.Popen(
            ["Xvfb", f":{number}", "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
             # Without -noreset the server restarts when its last client leaves, and a terminal
             # that connects just then finds no display.
             "-noreset"],
            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
        os.environ["DISPLAY"] = f":{number}"

        def ready():
            if self.server.poll() is not None or not ours():
                return "lost"  # another server took the number first
            answer = subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True)
            return "ready" if answer.returncode == 0 and ours() else None

        def ours():
            """Whether the display's lock is this server's, or not yet taken."""
            try:
                with open(f"/tmp/.X{number}-lock", encoding="ascii") as lock:
                    owner = lock.read().strip()
            except FileNotFoundError:
                return True
            return owner in ("", str(self.server.pid))

        return wait_for(ready, 30, "Xvfb did not start") == "ready"

    def __exit__(self, *details):
        stop(self.server)


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True,
                          timeout=30).stdout.split()


class TerminalWindow:
    """One run of the terminal with in_terminal.py inside, vorn in a fresh directory."""

    def __init__(self, terminal, display, vorn, directory, here):
        self.terminal = terminal
        self.vorn = vorn
        self.directory = directory
        self.out = os.path.join(directory, "out")
        self.work = os.path.join(directory, "work")
        self.title = f"vorn-real-{display}"
        self.inner = [sys.executable, os.path.join(here, "in_terminal.py"), self.out, vorn,
                      self.work]
        if terminal.keyboard_protocol:
            self.inner.append("--shell-keyboard-flags")
        self.process = None
        self.window = None
        self.window_manager = None
        self.mosh_server = None  # the pid of the detached mosh server
        # Whether the cursor blinks outside vorn, before and after it, once watch_blinking is set.
        self.watch_blinking = False
        self.blinking = {}
        # The largest box the cursor filled on the empty screen, before and after vorn.
        self.cursor = {}
        self.selection = None
        self.shots = 0

    def start(self):
        os.makedirs(self.out)
        os.makedirs(self.work)
        environment = self.environment()
        if self.terminal.window_manager:
            self.start_window_manager()
        inner = self.inner
        if self.terminal.host == "screen":
            screenrc = os.path.join(self.directory, "screenrc")
            with open(screenrc, "w", encoding="ascii") as rc:
                rc.write(SCREENRC)
            inner = ["screen", "-c", screenrc, *inner]
        elif self.terminal.host == "mosh":
            port, key = self.start_mosh_server(environment)
            environment["MOSH_KEY"] = key
            inner = ["mosh-client", "127.0.0.1", port]
        log = open(os.path.join(self.directory, "terminal.log"), "wb")
        self.process = subprocess.Popen(self.terminal.argv(self.title, inner),
                                        env=environment, stdin=subprocess.DEVNULL, stdout=log,
                                        stderr=log, start_new_session=True, cwd=self.directory)
        self.window = wait_for(self.find_window, START_SECONDS, "the terminal's window")
        # Inside the terminal's screen, away from tool bars and their tips.
        xdotool("mousemove", "--window", self.window, "200", "200")
        xdotool("windowfocus", "--sync", self.window)
        wait_for(self.result_of_start, START_SECONDS, "the terminal's record before vorn")
        time.sleep(self.terminal.settle)
        self.watch_cursor("before")
        open(os.path.join(self.out, "go"), "w").close()
        self.wait_for_program()

    def environment(self):
        runtime = os.path.join(self.directory, "runtime")
        os.makedirs(runtime, mode=0o700)
        # What the terminal's helpers leave in the temporary directory (Terminology's efreetd
        # its logs) goes with the session's directory.
        temporary = os.path.join(self.directory, "tmp")
        os.makedirs(temporary, mode=0o700)
        # UTF-8 whatever the caller's locale (CI has none), as a desktop's terminal has it.
        environment = dict(os.environ, XDG_RUNTIME_DIR=runtime, TMPDIR=temporary,
                           LC_ALL="C.UTF-8")
        environment.update(self.terminal.environment)
        if self.terminal.config is not None:
            environment["XDG_CONFIG_HOME"] = self.write_config(self.terminal.config)
        return environment

    def write_config(self, files):
        """The terminal's own settings for this session: a fresh XDG_CONFIG_HOME holding FILES."""
        home = os.path.join(self.directory, "config")
        for name, text in files.items():
            path = os.path.join(home, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as config:
                config.write(text)
        os.makedirs(home, exist_ok=True)
        return home

    def start_window_manager(self):
        twmrc = os.path.join(self.directory, "twmrc")
        with open(twmrc, "w", encoding="ascii") as rc:
            rc.write(TWMRC)
        self.window_manager = subprocess.Popen(["twm", "-f", twmrc], stdout=subprocess.DEVNULL,
                                               stderr=subprocess.DEVNULL, start_new_session=True)
        time.sleep(1)  # until it has taken the root window, which new windows then ask it for

    def start_mosh_server(self, environment):
        """A mosh server on 127.0.0.1 running in_terminal.py, which detaches and waits for its
        client: its port and key. Its pid is kept, so that close() ends it if it is still up."""
        started = subprocess.run(["mosh-server", "new", "-i", "127.0.0.1", "-l", "LC_ALL=C.UTF-8",
                                  "--", *self.inner], env=environment, cwd=self.directory,
                                 stdin=subprocess.DEVNULL, capture_output=True, text=True,
                                 timeout=30)
        connect = re.search(r"MOSH CONNECT (\d+) (\S+)", started.stdout)
        detached = re.search(r"detached, pid = (\d+)", started.stderr)
        if detached:
            self.mosh_server = int(detached.group(1))
        if not connect:
            raise RuntimeError(f"mosh-server did not start: {started.stdout} {started.stderr}")
        return connect.group(1), connect.group(2)

    def watch_cursor(self, when):
        """Whether the cursor blinks: a screen nobody writes to changes within 1.5 s only then."""
        if not self.watch_blinking:
            return
        first = self.steady_shot(f"cursor-{when}")  # a terminal just mapped may still draw
        changed, boxes = False, [cursor_box(first)]
        for _ in range(10):
            time.sleep(0.15)
            shot = self.shot()
            changed = changed or not shot.same_as(first)
            boxes.append(cursor_box(shot))
        self.blinking[when] = "blinking" if changed else "steady"
        seen = [box for box in boxes if box]
        self.cursor[when] = max(seen, key=lambda b: (b[2] - b[0] + 1) * (b[3] - b[1] + 1),
                                default=None)

    def find_window(self):
        if self.process.poll() is not None:
            raise RuntimeError(f"{self.terminal.name} ended at start; see terminal.log")
        # A terminal that takes no title (qterminal) is found by its process.
        found = (xdotool("search", "--onlyvisible", "--name", self.title)
                 if self.terminal.title_options else
                 xdotool("search", "--onlyvisible", "--pid", str(self.process.pid)))
        return found[0] if found else None

    def first_start(self):
        """The terminal started once with nothing to run and ended, its first start's question
        shown to nobody."""
        environment = self.environment()
        if self.terminal.window_manager:
            self.start_window_manager()
        self.process = subprocess.Popen(self.terminal.argv(self.title, ["sleep", "60"]),
                                        env=environment, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                        start_new_session=True, cwd=self.directory)
        with contextlib.suppress(TimeoutError):
            wait_for(self.find_window, START_SECONDS, "the first start's window")
        time.sleep(2)
        self.close()

    def read_json(self, name):
        path = os.path.join(self.out, name)
        if not os.path.exists(path):
            return None
        with open(path, encoding="utf-8") as source:
            return json.load(source)

    def result_of_start(self):
        return self.read_json("before.json")

    def wait_for_program(self):
        """Until vorn runs and has taken the terminal over (no canonical input, no echo)."""
        started = wait_for(lambda: self.read_json("vorn.json"), START_SECONDS, "vorn to start")
        self.pid = started["pid"]
        tty = self.result_of_start()["tty"]

        def raw():
            descriptor = os.open(tty, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
            try:
                local = termios.tcgetattr(descriptor)[3]
            finally:
                os.close(descriptor)
            return not local & (termios.ICANON | termios.ECHO)

        wait_for(raw, START_SECONDS, "vorn to take the terminal over")

    def vorn_io(self):
        try:
            with open(f"/proc/{self.pid}/io", encoding="ascii") as io:
                fields = dict(line.split(": ") for line in io.read().splitlines())
        except (FileNotFoundError, ProcessLookupError):
            return None
        return int(fields["rchar"]), int(fields["wchar"])

    def vorn_bytes_read(self):
        io = self.vorn_io()
        return io[0] if io else 0

    def wait_for_read(self, before, seconds):
        """Whether vorn reads more than BEFORE bytes within SECONDS."""
        try:
            wait_for(lambda: (self.vorn_io() or (before + 1, 0))[0] > before, seconds, "a read")
            return True
        except TimeoutError:
            return False

    def wait_until_quiet(self, quiet=0.5):
        """Until vorn has read and written nothing for QUIET seconds (the clock aside)."""
        last, since = self.vorn_io(), time.monotonic()
        deadline = since + 30
        while time.monotonic() - since < quiet and time.monotonic() < deadline:
            time.sleep(STEP)
            now = self.vorn_io()
            if now is None:
                return
            if now[0] != last[0] or now[1] - last[1] > 64:
                last, since = now, time.monotonic()
            elif now[1] != last[1]:
                last = now

    def key(self, name):
        xdotool("key", "--clearmodifiers", name)

    def type(self, text):
        xdotool("type", "--delay", "20", text)

    def paste(self, text):
        """Offers TEXT as the primary selection and pastes it with a middle click."""
        if self.selection is not None:
            stop(self.selection)
        self.selection = subprocess.Popen(["xclip", "-quiet", "-selection", "primary", "-i"],
                                          stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                                          stderr=subprocess.DEVNULL, start_new_session=True)
        self.selection.stdin.write(text.encode("utf-8"))
        self.selection.stdin.close()
        wait_for(lambda: subprocess.run(["xclip", "-o", "-selection", "primary"],
                                        capture_output=True).stdout == text.encode("utf-8"),
                 10, "the selection to be offered")
        asks = self.terminal.paste_confirm and any(ord(c) < 32 for c in text)
        before = self.shot() if asks and self.terminal.paste_question_in_window else None
        xdotool("mousemove", "--window", self.window, "200", "200", "click", "2")
        if before is not None:
            # The question shows in the terminal's own window: answered once it has come.
            wait_for(lambda: not self.shot().same_as(before), 20, "the terminal's question")
            self.key(self.terminal.paste_confirm)
        elif asks:
            self.confirm_paste()

    def selected_text(self, left, right, y):
        """The text a drag from pixel LEFT to RIGHT along Y selects, or None. Dragged, not
        clicked three times: a row the form fills to its end runs on into the next one for a
        terminal's line selection."""
        subprocess.run(["xclip", "-i", "-selection", "primary", "/dev/null"], timeout=30)
        xdotool("mousemove", "--window", self.window, str(left), str(y), "mousedown", "1")
        for x in range(left, right + 1, max(1, (right - left) // 8)):
            xdotool("mousemove", "--window", self.window, str(x), str(y))
            time.sleep(0.03)
        xdotool("mousemove", "--window", self.window, str(right), str(y), "mouseup", "1")
        time.sleep(0.5)
        text = subprocess.run(["xclip", "-o", "-selection", "primary"], capture_output=True,
                              timeout=30).stdout
        return text.decode("utf-8", "replace") if text else None

    def confirm_paste(self):
        def dialog():
            found = xdotool("search", "--onlyvisible", "--name", ".")
            return [window for window in found if window != self.window]

        windows = wait_for(dialog, 20, "the terminal's question before the paste")
        xdotool("windowfocus", "--sync", windows[0])
        self.key(self.terminal.paste_confirm)
        wait_for(lambda: not dialog(), 20, "the terminal's question to close")
        xdotool("windowfocus", "--sync", self.window)

    def shot(self):
        self.shots += 1
        path = os.path.join(self.directory, f"shot-{self.shots}.ppm")
        subprocess.run(["import", "-window", self.window, "-depth", "8", path], check=True,
                       timeout=30)
        return Picture.load(path)

    def steady_shot(self, name):
        """A screenshot once two taken in a row show the same, the clock aside, kept
        as NAME.png to be looked at."""
        last = self.shot()
        for _ in range(30):
            time.sleep(0.2)
            now = self.shot()
            if now.same_as(last):
                break
            last = now
        subprocess.run(["convert", now.path, os.path.join(self.directory, f"{name}.png")],
                       check=True, timeout=30)
        return now

    def wait_for_file(self, name, seconds):
        """Whether vorn writes NAME within SECONDS, before it ends."""
        path = os.path.join(self.work, name)
        try:
            wait_for(lambda: os.path.exists(path) or self.status() is not None, seconds, name)
        except TimeoutError:
            return False
        return os.path.exists(path)

    def status(self):
        after = self.read_json("after.json")
        return after["status"] if after else None

    def finish(self):
        """Once vorn has ended: pastes and types after it, and returns what the terminal saw."""
        wait_for(lambda: self.read_json("after.json"), 30, "vorn to end")
        wait_for(lambda: os.path.exists(os.path.join(self.out, "after-bytes")), 10,
                 "the listener after vorn")
        self.watch_cursor("after")
        self.paste("after-paste")
        try:
            wait_for(lambda: "after-paste" in open(os.path.join(self.out, "after-bytes")).read(),
                     10, "the paste after vorn")
        except TimeoutError:
            pass
        self.key("Z")
        return wait_for(lambda: self.read_json("result.json"), 30, "the listener to end")

    def close(self):
        for process in (self.selection, self.process, self.window_manager):
            if process is not None:
                stop(process)
        if self.mosh_server is not None:
            with contextlib.suppress(ProcessLookupError):
                os.kill(self.mosh_server, signal.SIGTERM)
