# SPDX-License-Identifier: MIT
"""vorn on the Linux kernel's own console: Debian's kernel under QEMU (with KVM where /dev/kvm
opens, else emulated), booted into an initramfs made here from busybox, vorn and its libraries,
the `linux` terminfo entry, the C.UTF-8 locale and console-setup's CyrSlav-VGA16 font. Keys go
in as PS/2 scancodes through QMP's send-key, the screen comes out through QMP's screendump; the
guest reports on its first serial port and reads the driver's requests on its second.

One boot runs every session: a shell on tty1 runs vorn each time the driver types "run", and
between runs leaves the screen empty with its cursor at home, where the driver watches it."""
import glob
import gzip
import json
import os
import shutil
import socket
import stat
import subprocess
import time

from screen_shot import Picture, cell_box, colour_in, cursor_box, cursor_shapes, form_grid

KERNELS = "/boot/vmlinuz-*"
BUSYBOX = "/bin/busybox"
FONT = "/usr/share/consolefonts/CyrSlav-VGA16.psf.gz"
TERMINFO = ["/etc/terminfo/l/linux", "/lib/terminfo/l/linux", "/usr/share/terminfo/l/linux"]
LOCALE = "/usr/lib/locale/C.utf8"
BOOT_SECONDS = 180  # emulated, on a busy machine with two cores
KVM_BOOT_SECONDS = 15
FIRST_FIELD = (39, 5)
HELP_ROW = 23

INIT = r"""#!/bin/busybox sh
/bin/busybox --install -s /bin
export PATH=/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
stty -F /dev/ttyS1 raw -echo
# The screen's text on request: its cells as Unicode (UTF-32), in hex.
while read -r request < /dev/ttyS1; do
  { echo "VORN-BEGIN screen"; od -An -v -tx1 /dev/vcsu1; echo "VORN-END screen"; } > /dev/ttyS0
done &
exec setsid -c sh /session <> /dev/tty1 >&0 2>&1
"""

SESSION = r"""loadfont < /font.psf
before=$(stty -g)
report() { echo "VORN $*" > /dev/ttyS0; }
report before $before
while :; do
  printf '\033[H\033[2J'
  report ready
  stty -echo
  read -r request
  stty "$before"
  case $request in
    run)
      rm -rf /work && mkdir /work && cd /work
      TERM=linux LANG=C.UTF-8 TERMINFO=/usr/share/terminfo /vorn
      status=$?
      after=$(stty -g)
      cd /
      for name in ADM_VORN.ME vorndat.dat; do
        [ -f /work/$name ] || continue
        { echo "VORN-BEGIN $name"; od -An -v -tx1 /work/$name; echo "VORN-END $name"; } > /dev/ttyS0
      done
      report after $status $after ;;
    off) poweroff -f ;;
  esac
done
"""

# QMP's key names (qcodes) for what the scenarios type.
KEYS = {"Return": "ret", "Escape": "esc", "F10": "f10", "Insert": "insert", "Home": "home",
        "Left": "left", "Right": "right", "space": "spc", "ctrl": "ctrl", "shift": "shift"}
SHIFTED = {":": "semicolon"}
PLAIN = {" ": "spc", ".": "dot", "-": "minus"}


def qcodes(key):
    """The qcodes pressed together for a key name such as ctrl+Left or a character."""
    if len(key) == 1:
        if key in PLAIN:
            return [PLAIN[key]]
        if key in SHIFTED:
            return ["shift", SHIFTED[key]]
        return ["shift", key.lower()] if key.isupper() else [key]
    return [KEYS.get(part, part) for part in key.split("+")]


def newc(entries):
    """A cpio archive in the kernel's newc format from (name, mode, data) entries."""
    out = bytearray()
    for number, (name, mode, data) in enumerate([*entries, ("TRAILER!!!", 0, b"")], 1):
        encoded = name.encode() + b"\0"
        fields = [number, mode, 0, 0, 1, 0, len(data), 0, 0, 0, 0, len(encoded), 0]
        out += b"070701" + b"".join(b"%08X" % value for value in fields) + encoded
        out += b"\0" * (-len(out) % 4) + data
        out += b"\0" * (-len(out) % 4)
    return bytes(out)


def libraries(program):
    listed = subprocess.run(["ldd", program], capture_output=True, text=True, check=True).stdout
    paths = []
    for line in listed.splitlines():
        words = line.split()
        path = words[2] if "=>" in words and len(words) > 2 else words[0]
        if path.startswith("/"):
            paths.append(path)
    return paths


def initramfs(vorn, path):
    def file(name, source=None, data=None, mode=0o755):
        if data is None:
            with open(source, "rb") as opened:
                data = opened.read()
        return (name, stat.S_IFREG | mode, data)

    entries = [(name, stat.S_IFDIR | 0o755, b"") for name in ("dev", "proc", "sys", "tmp")]
    entries += [file("bin/busybox", BUSYBOX), file("vorn", vorn),
                file("init", data=INIT.encode()), file("session", data=SESSION.encode()),
                file("font.psf", data=gzip.open(FONT).read(), mode=0o644),
                file("usr/share/terminfo/l/linux",
                     next(path for path in TERMINFO if os.path.exists(path)), mode=0o644)]
    for library in libraries(vorn):
        entries.append(file(os.path.realpath(library).lstrip("/"), library))
        if os.path.realpath(library) != library:
            entries.append((library.lstrip("/"), stat.S_IFLNK | 0o777,
                            os.path.realpath(library).encode()))
    for root, directories, names in os.walk(LOCALE):
        inside = os.path.relpath(root, "/")
        entries += [(os.path.join(inside, name), stat.S_IFDIR | 0o755, b"")
                    for name in directories]
        entries += [file(os.path.join(inside, name), os.path.join(root, name), mode=0o644)
                    for name in names]
    # The kernel makes no folder an entry's path needs: each comes before what it holds.
    made = {name for name, mode, _ in entries if stat.S_ISDIR(mode)}
    folders = sorted({"/".join(name.split("/")[:end]) for name, _, _ in entries
                      for end in range(1, name.count("/") + 1)} - made)
    folders = [(name, stat.S_IFDIR | 0o755, b"") for name in folders]
    with open(path, "wb") as out:
        out.write(newc(folders + entries))


def kvm_usable():
    try:
        os.close(os.open("/dev/kvm", os.O_RDWR))
        return True
    except OSError:
        return False


class Console:
    """One boot of the virtual machine."""

    def __init__(self, vorn, directory):
        self.directory = directory
        self.serial = os.path.join(directory, "serial.log")
        self.monitor_path = os.path.join(directory, "qmp")
        self.requests_path = os.path.join(directory, "requests")
        self.vorn = vorn
        self.process = None
        self.shots = 0
        self.read_at = 0
        self.ready = False  # the guest's "ready" read, and no run asked for since
        self.kvm = kvm_usable()

    def start(self):
        image = os.path.join(self.directory, "initramfs")
        initramfs(self.vorn, image)
        if self.kvm:
            try:
                self.boot(image, "kvm", KVM_BOOT_SECONDS)
                return
            except TimeoutError:
                # /dev/kvm opens, and yet no guest runs on it (as in some nested machines).
                self.stop()
                self.kvm = False
        self.boot(image, "tcg", BOOT_SECONDS)

    def boot(self, image, accelerator, seconds):
        kernel = sorted(glob.glob(KERNELS))[-1]
        for path in (self.serial, self.monitor_path, self.requests_path):
            if os.path.exists(path):
                os.unlink(path)
        self.read_at = 0
        log = open(os.path.join(self.directory, f"qemu-{accelerator}.log"), "wb")
        cpu = ["-cpu", "host"] if accelerator == "kvm" else []
        self.process = subprocess.Popen(
            ["qemu-system-x86_64", "-accel", accelerator, *cpu, "-m", "256", "-kernel", kernel,
             "-initrd", image, "-append", "console=ttyS0 loglevel=3 rdinit=/init",
             "-display", "none", "-vga", "std", "-no-reboot",
             "-qmp", f"unix:{self.monitor_path},server=on,wait=off",
             "-serial", f"file:{self.serial}",
             "-chardev", f"socket,id=requests,path={self.requests_path},server=on,wait=off",
             "-serial", "chardev:requests"],
            stdin=subprocess.DEVNULL, stdout=log, stderr=log, start_new_session=True)
        self.monitor = self.connect(self.monitor_path)
        self.monitor_file = self.monitor.makefile("rw")
        self.monitor_file.readline()  # the greeting
        self.command("qmp_capabilities")
        self.requests = self.connect(self.requests_path)
        self.before = self.wait_for("before", seconds)

    def connect(self, path):
        deadline = time.monotonic() + 30
        while True:
            try:
                connection = socket.socket(socket.AF_UNIX)
                connection.connect(path)
                return connection
            except OSError:
                if time.monotonic() > deadline or self.process.poll() is not None:
                    raise TimeoutError(f"QEMU's socket {path}")
                time.sleep(0.05)

    def command(self, name, **arguments):
        self.monitor_file.write(json.dumps({"execute": name, "arguments": arguments}) + "\n")
        self.monitor_file.flush()
        while True:
            answer = json.loads(self.monitor_file.readline())
            if "return" in answer or "error" in answer:
                return answer

    def lines(self):
        with open(self.serial, "rb") as serial:
            return serial.read().decode("latin-1").splitlines()

    def wait_for(self, word, seconds):
        """The words of the next report WORD from the guest after the last one read."""
        deadline = time.monotonic() + seconds
        while True:
            lines = self.lines()
            for index in range(self.read_at, len(lines)):
                words = lines[index].split()
                if words[:2] == ["VORN", word]:
                    self.read_at = index + 1
                    return words[2:]
            if time.monotonic() > deadline or self.process.poll() is not None:
                raise TimeoutError(f"the console's report {word!r}")
            time.sleep(0.05)

    def block(self, name, since=0):
        """The bytes of the last block NAME the guest sent in hex."""
        lines = self.lines()
        begins = [i for i, line in enumerate(lines) if line == f"VORN-BEGIN {name}" and i >= since]
        if not begins:
            return None
        body = []
        for line in lines[begins[-1] + 1:]:
            if line == f"VORN-END {name}":
                return bytes.fromhex("".join(body))
            if not line.startswith("VORN"):  # the session's reports come between
                body.append(line.strip())
        return None

    def key(self, name):
        keys = [{"type": "qcode", "data": code} for code in qcodes(name)]
        self.command("send-key", keys=keys, **{"hold-time": 40})
        time.sleep(0.06)

    def type(self, text):
        for character in text:
            self.key(character)

    def screen_text(self):
        """The console's 25 rows as text, read from /dev/vcsu1 in the guest."""
        since = len(self.lines())
        self.requests.sendall(b"screen\n")
        deadline = time.monotonic() + 20
        while time.monotonic() < deadline:
            data = self.block("screen", since)
            if data is not None:
                text = data.decode("utf-32-le", "replace")
                return [text[row * 80:(row + 1) * 80] for row in range(25)]
            time.sleep(0.1)
        raise TimeoutError("the console's screen text")

    def shot(self):
        self.shots += 1
        path = os.path.join(self.directory, f"shot-{self.shots}.ppm")
        self.command("screendump", filename=path)
        return Picture.load(path)

    def shots_over(self, name, count=8, pause=0.13):
        """COUNT screenshots PAUSE apart (the console's cursor blinks); the first kept as
        NAME.png."""
        pictures = []
        for _ in range(count):
            pictures.append(self.shot())
            time.sleep(pause)
        subprocess.run(["convert", pictures[0].path, os.path.join(self.directory,
                                                                   f"{name}.png")],
                       check=True, timeout=30)
        return pictures

    def run_vorn(self):
        if not self.ready:
            self.wait_for("ready", 30)
        self.ready = False
        self.run_started = len(self.lines())
        cursor = self.shots_over("cursor-before")
        self.type("run")
        self.key("Return")
        self.wait_for_form()
        return cursor

    def wait_for_form(self):
        deadline = time.monotonic() + 60
        while time.monotonic() < deadline:
            if any("F10" in row for row in self.screen_text()):
                return
            time.sleep(0.2)
        raise TimeoutError("the form on the console")

    def finish(self):
        """Once vorn has ended: its status, stty, files and the cursor's pictures."""
        words = self.wait_for("after", 30)
        self.wait_for("ready", 30)
        self.ready = True
        files = {name: self.block(name, self.run_started) for name in ("ADM_VORN.ME",)}
        return {"status": int(words[0]), "stty": words[1] if len(words) > 1 else "",
                "files": files, "cursor": self.shots_over("cursor-after")}

    def close(self):
        if self.process is not None and self.process.poll() is None:
            try:
                self.type("off")
                self.key("Return")
                self.process.wait(10)
            except (OSError, ValueError, subprocess.TimeoutExpired):
                pass
        self.stop()

    def stop(self):
        for connection in ("monitor", "requests"):
            if hasattr(self, connection):
                getattr(self, connection).close()
                delattr(self, connection)
        if self.process is not None and self.process.poll() is None:
            os.killpg(self.process.pid, 15)
            self.process.wait()


def largest_cursor(pictures):
    boxes = [box for box in map(cursor_box, pictures) if box]
    if not boxes:
        return None
    box = max(boxes, key=lambda b: (b[2] - b[0] + 1) * (b[3] - b[1] + 1))
    return (box[2] - box[0] + 1, box[3] - box[1] + 1)


def blinks(pictures):
    return "blinking" if any(not p.same_as(pictures[0]) for p in pictures[1:]) else "steady"


def visible_cursor(pictures, cell):
    """The picture where the cell shows most unlike the empty field beside it: the blinking
    cursor on."""
    def unlike(picture):
        x0, y0, x1, y1 = cell_box(picture, *cell)
        field = colour_in(picture, cell_box(picture, cell[0] + 2, cell[1]))
        return sum(bytes(picture.pixel(x, y)) != field
                   for y in range(y0, y1 + 1) for x in range(x0, x1 + 1))

    for picture in pictures:
        picture.grid = form_grid(pictures[0])
    return max(pictures, key=unlike)


def shown_cursor(console, name):
    """Of several screenshots, the one with the cursor on, kept as NAME.png."""
    picture = visible_cursor(console.shots_over(f"{name}-first"), FIRST_FIELD)
    subprocess.run(["convert", picture.path, os.path.join(console.directory, f"{name}.png")],
                   check=True, timeout=30)
    return picture


def submission(files):
    data = files.get("ADM_VORN.ME")
    return data.decode("cp866").split("\r\n") if data is not None else None


def left_as_found(checks, console, before, result, key):
    checks.check(f"stty restored after {key}", console.before[0] == result["stty"],
                 f"{console.before[0]} before, {result['stty']} after")
    sizes = largest_cursor(before), largest_cursor(result["cursor"])
    checks.check(f"cursor shape restored after {key}", sizes[0] is not None and
                 sizes[0] == sizes[1], f"{sizes[0]} px before, {sizes[1]} px after (screenshots)")
    blinking = blinks(before), blinks(result["cursor"])
    checks.check(f"cursor blinking restored after {key}", blinking[0] == blinking[1],
                 f"{blinking[0]} before, {blinking[1]} after (screenshots)")


def scenario_record(checks, console, record_fields):
    before = console.run_vorn()
    rows = console.screen_text()
    help_row = " ".join(rows[HELP_ROW][1:79].split())  # inside the frame
    checks.check("help line", help_row == checks.terminal.help_line, f"row 24 reads {help_row!r}")
    checks.check("Cyrillic shown", "Название станции" in rows[FIRST_FIELD[1]],
                 f"row 6 reads {' '.join(rows[FIRST_FIELD[1]].split())!r}")
    for text in ("Station One", "Ivan Petrov"):
        console.type(text)
        console.key("Return")
    console.type("123456702300845")
    console.key("F10")
    time.sleep(1)
    console.key("space")
    result = console.finish()
    lines = submission(result["files"])
    checks.check("F10 records", result["status"] == 0 and lines is not None and
                 all(line in lines for line in record_fields),
                 f"exit {result['status']}, ADM_VORN.ME {lines[:4] if lines else None}")
    left_as_found(checks, console, before, result, "F10")


def scenario_escape(checks, console):
    before = console.run_vorn()
    console.type("abc")
    console.key("Escape")
    result = console.finish()
    checks.check("Escape leaves", result["status"] == 0 and result["files"]["ADM_VORN.ME"] is None,
                 f"exit {result['status']}, ADM_VORN.ME "
                 f"{'absent' if result['files']['ADM_VORN.ME'] is None else 'written'}")
    left_as_found(checks, console, before, result, "Escape")


def scenario_cursor(checks, console, check_place):
    before = console.run_vorn()
    insert = shown_cursor(console, "insert")
    console.key("Insert")
    time.sleep(0.5)
    overwrite = shown_cursor(console, "overwrite")
    shapes = cursor_shapes(insert, overwrite, FIRST_FIELD)
    checks.check("cursor underline then block", shapes["insert"] == "underline" and
                 shapes["overwrite"] == "block", shapes["detail"])
    check_place(checks, insert, overwrite, shapes)
    console.key("Escape")
    left_as_found(checks, console, before, console.finish(), "the shapes")


def run_console(checks, vorn, keep, record_fields, check_place):
    """Every console session in one boot; False when QEMU, the kernel, busybox or the font is
    missing."""
    needed = [shutil.which("qemu-system-x86_64"), glob.glob(KERNELS), os.path.exists(BUSYBOX),
              os.path.exists(FONT)]
    if not all(needed):
        print("QEMU, a kernel in /boot, busybox-static or console-setup's fonts are missing")
        return False
    with checks.session("boot", keep) as directory:
        console = Console(vorn, directory)
        started = time.monotonic()
        try:
            console.start()
            checks.note(f"booted with {'KVM' if console.kvm else 'emulation (no KVM)'} in "
                        f"{time.monotonic() - started:.1f} s")
            scenario_record(checks, console, record_fields)
            scenario_escape(checks, console)
            scenario_cursor(checks, console, check_place)
        finally:
            console.close()
    return True
