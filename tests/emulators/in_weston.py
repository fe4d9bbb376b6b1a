#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""A Wayland terminal (foot) in an X window: weston with its X11 backend on the X display, its
kiosk shell showing the one client full size, the window named as the driver looks for it. The
driver's X key events reach the client through weston as a keyboard's would; screenshots are the
window's. X selections do not reach a Wayland client here (no Xwayland in between).

Usage: in_weston.py --title TITLE --width PIXELS --height PIXELS -- CLIENT [ARGS...]
Ends when the client ends, taking weston with it; weston stays in this process group, so that
the driver's end of the group ends it too.
"""
import argparse
import os
import re
import signal
import subprocess
import sys
import time

SOCKET = "wayland-vorn"
START_SECONDS = 30


def weston_window():
    """The X window weston draws into, once it has one."""
    tree = subprocess.run(["xwininfo", "-root", "-tree"], capture_output=True, text=True).stdout
    found = re.search(r"(0x[0-9a-f]+) \"Weston Compositor", tree)
    return found.group(1) if found else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--title", required=True)
    parser.add_argument("--width", required=True)
    parser.add_argument("--height", required=True)
    parser.add_argument("client", nargs=argparse.REMAINDER)
    options = parser.parse_args()
    # The driver's end comes as SIGTERM to the group: weston is then waited for, not left behind.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    client = options.client[1:] if options.client[:1] == ["--"] else options.client
    weston = subprocess.Popen(
        ["weston", "--backend=x11-backend.so", "--use-pixman", "--shell=kiosk-shell.so",
         f"--width={options.width}", f"--height={options.height}", f"--socket={SOCKET}"])
    try:
        deadline = time.monotonic() + START_SECONDS
        window = None
        while window is None or not os.path.exists(
                os.path.join(os.environ["XDG_RUNTIME_DIR"], SOCKET)):
            if weston.poll() is not None or time.monotonic() > deadline:
                sys.exit("weston did not start")
            time.sleep(0.1)
            window = window or weston_window()
        # Focused once, before its client starts and the driver finds it: weston passes no key
        # on after its window has lost the focus and gained it again.
        subprocess.run(["xdotool", "windowfocus", "--sync", window], check=True)
        subprocess.run(["xdotool", "set_window", "--name", options.title, window], check=True)
        return subprocess.run(client, env=dict(os.environ, WAYLAND_DISPLAY=SOCKET)).returncode
    finally:
        weston.terminate()
        weston.wait()


if __name__ == "__main__":
    sys.exit(main())
