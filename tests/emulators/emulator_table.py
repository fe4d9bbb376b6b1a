#!/usr/bin/env python3
# SPDX-License-Identifier: MIT
"""The terminals the suite drives, the one list of them: how each is started at 80 x 25 with a
command, as root and without a desktop, whether F10 reaches the program, what it makes of a
paste, and which checks still wait for the program's side (with what they wait for).
tests/CMakeLists.txt and build.sh read it: `emulator_table.py displays` lists the terminals,
each with the X display it runs on (none for the console), `emulator_table.py packages` the
Debian packages they come from."""
import os
import shlex
import sys
from dataclasses import dataclass, field

FONT = "DejaVu Sans Mono"
# kitty, alacritty and zutty draw with OpenGL: mesa's software renderer under Xvfb.
SOFTWARE_GL = {"LIBGL_ALWAYS_SOFTWARE": "1"}
# No session bus under Xvfb: the GTK and Qt terminals must not wait for one.
NO_DESKTOP = {"DBUS_SESSION_BUS_ADDRESS": "disabled:", "NO_AT_BRIDGE": "1",
              "QT_QPA_PLATFORM": "xcb"}
# foot is a Wayland terminal: it runs in weston, which runs in an X window (in_weston.py).
IN_WESTON = os.path.join(os.path.dirname(os.path.abspath(__file__)), "in_weston.py")
HELP_LINE = "Нажмите F10 для записи анкеты. Esc - отбой"
VTE_HELP_LINE = "Нажмите F10 (Ctrl+S) для записи анкеты. Esc - отбой"


@dataclass
class Terminal:
    name: str
    label: str  # as docs/terminals.md names it
    package: str  # the Debian package it comes from
    command: list
    title_options: tuple = ()
    run_option: str = "-e"
    f10: bool = True
    # What the terminal itself makes of the control characters of a paste: passed on ("keep"),
    # dropped ("drop", Alacritty, Konsole, PuTTY: the rest of an F10 sequence is then text),
    # shown as their Unicode pictures ("pictures", VTE: ␛, which the program then drops as the
    # others drop the control itself) or Esc turned into a blank ("blank", xterm as it comes).
    pasted_controls: str = "keep"
    # It marks a paste as one (bracketed paste); where it does not, the paste holds no control
    # characters, which would act as typed.
    marks_paste: bool = True
    # The key that says yes to the terminal's question before a paste of control characters or
    # several lines, as its user would; asked in a window of its own, or in the terminal's own
    # bottom line (rxvt-unicode as it comes).
    paste_confirm: str = ""
    paste_question_in_window: bool = False
    help_line: str = HELP_LINE
    environment: dict = field(default_factory=dict)
    # Checks that fail until the program's side is there, each with what it waits for.
    waiting: dict = field(default_factory=dict)
    # Not an X terminal: the Linux console in a virtual machine (linux_console.py).
    console: bool = False
    # Seconds the window takes to settle after it shows: Konsole grows to its saved size then,
    # and names the new size over its screen for a while.
    settle: float = 0
    # The program that must be installed, where the command starts another first.
    executable: str = ""
    # As it comes, Alt sets the eighth bit of the character (Alt+X as ø) until asked to send
    # an Esc before it (xterm's modes 1036 and 1039): the Alt keys' session runs there.
    alt_eighth_bit: bool = False
    # What sits between the X terminal and in_terminal.py, started by the suite for the session
    # (HOSTS): GNU screen, or a mosh server on 127.0.0.1 with the terminal running mosh-client.
    host: str = ""
    # Its command line takes the command to run as one string, which it splits itself.
    joined_command: bool = False
    # Settings files of its own for each session, by their paths under XDG_CONFIG_HOME, which
    # then points to a directory of the session's: no user's settings are read.
    config: dict = None
    # It draws nothing until a window manager manages its window (twm, for the session).
    window_manager: bool = False
    # Its first start on a machine asks a question of its own: the suite starts it once before
    # the sessions and ends it, so that the question has come and gone.
    first_start: bool = False
    # As it comes it keeps F10 for its menu, and this setting, which docs/terminals.md names,
    # gives it back: set in `config`, F10 then reaches the program.
    f10_setting: str = ""
    # It has the keyboard protocol that reports every key apart (ESC [ ? u is answered).
    keyboard_protocol: bool = False
    # The command that the terminal's own command starts with `run_option` and the inner command
    # (foot inside in_weston.py), and the packages that come with it.
    client: tuple = ()
    helper_packages: tuple = ()
    # The X selections reach it, for the paste and for reading the help line through a drag.
    x_selection: bool = True

    def program(self):
        return self.executable or self.command[0]

    def argv(self, title, inner):
        titled = [option.format(title) for option in self.title_options]
        inner = [*self.client, *inner]
        if self.joined_command:
            inner = [shlex.join(inner)]
        return [*self.command, *titled, self.run_option, *inner]


def vte_terminal(name, label, package, command, title_options, run_option, **settings):
    """A VTE terminal with its menu bar, as it starts for its users: then it keeps F10, unless
    its settings give it back."""
    return Terminal(name, label, package, command, title_options, run_option,
                    f10=bool(settings.get("f10_setting")), pasted_controls="pictures",
                    help_line=VTE_HELP_LINE, **settings)


# The xterm that mosh-client and GNU screen run in: told to pass a paste's control characters on.
XTERM = ["xterm", "-geometry", "80x25", "-fa", FONT, "-fs", "11",
         "-xrm", "XTerm*allowPasteControls: true"]
# GNU screen as it comes (altscreen off), without the notice it shows at start.
SCREENRC = "startup_message off\n"
# The programs between, and the packages they come from.
HOSTS = {"screen": "screen", "mosh": "mosh"}
# twm places a new window where its program asks, without waiting for a click, and gives it no
# title bar.
TWMRC = 'UsePPosition "on"\nRandomPlacement\nNoTitle\n'

TERMINALS = {terminal.name: terminal for terminal in [
    # Told to pass a paste's control characters on, as a SysOp who pastes a form would.
    Terminal("xterm", "xterm", "xterm", XTERM, ("-T", "{}"), alt_eighth_bit=True),
    # As it comes: a paste's control characters turn into blanks.
    Terminal("xterm-default", "xterm", "xterm",
             ["xterm", "-geometry", "80x25", "-fa", FONT, "-fs", "11"], ("-T", "{}"),
             pasted_controls="blank", alt_eighth_bit=True),
    # Without its question before a paste of control characters.
    Terminal("rxvt-unicode", "rxvt-unicode", "rxvt-unicode",
             ["urxvt", "-geometry", "80x25", "-fn", f"xft:{FONT}:size=11",
              "-pe", "-confirm-paste"], ("-title", "{}")),
    # As it comes: it asks in its bottom line before such a paste.
    Terminal("rxvt-unicode-default", "rxvt-unicode", "rxvt-unicode",
             ["urxvt", "-geometry", "80x25", "-fn", f"xft:{FONT}:size=11"], ("-title", "{}"),
             paste_confirm="y", paste_question_in_window=True),
    Terminal("st", "st", "stterm", ["stterm", "-g", "80x25", "-f", f"{FONT}:size=11"],
             ("-t", "{}")),
    Terminal("kitty", "kitty", "kitty",
             ["kitty", "--config", "NONE", "-o", "initial_window_width=80c",
              "-o", "initial_window_height=25c", "-o", "remember_window_size=no",
              "-o", f"font_family={FONT}", "-o", "font_size=11"], ("--title", "{}"), "--",
             environment=SOFTWARE_GL, keyboard_protocol=True),
    # In weston's X window: 80 x 25 cells of 9 x 18 pixels inside foot's padding of 2 pixels;
    # no X selection reaches it.
    Terminal("foot", "foot", "foot",
             [sys.executable, IN_WESTON, "--width", "724", "--height", "454"],
             ("--title", "{}"), "--", client=("foot", "-o", f"font={FONT}:size=11"),
             executable="foot", keyboard_protocol=True, helper_packages=("weston", "x11-utils"),
             x_selection=False),
    Terminal("alacritty", "Alacritty", "alacritty",
             ["alacritty", "-o", "window.dimensions.columns=80",
              "-o", "window.dimensions.lines=25", "-o", f"font.normal.family={FONT}"],
             ("--title", "{}"), pasted_controls="drop", environment=SOFTWARE_GL),
    vte_terminal("xfce4-terminal", "Xfce Terminal", "xfce4-terminal",
                 ["xfce4-terminal", "--disable-server", "--geometry", "80x25", "--hide-toolbar",
                  "--hide-scrollbar", f"--font={FONT} 11"], ("--title", "{}"), "-x",
                 paste_confirm="Return", environment=NO_DESKTOP),
    # GNOME Terminal runs in its server, started by D-Bus: a session bus of its own for each
    # window, and --wait so that the window's life is the command's.
    vte_terminal("gnome-terminal", "GNOME Terminal", "gnome-terminal",
                 ["dbus-run-session", "--", "gnome-terminal", "--wait", "--geometry=80x25"],
                 ("--title={}",), "--", executable="gnome-terminal",
                 environment={"NO_AT_BRIDGE": "1", "GSETTINGS_BACKEND": "memory"}),
    # With a blinking cursor, which its cnorm would turn off.
    Terminal("konsole", "Konsole", "konsole",
             ["konsole", "--nofork", "--separate", "--hide-menubar", "--hide-tabbar",
              "-p", "TerminalColumns=80", "-p", "TerminalRows=25",
              "-p", "BlinkingCursorEnabled=true"], ("-p", "tabtitle={}"),
             pasted_controls="drop", paste_confirm="alt+p", environment=NO_DESKTOP, settle=2),
    Terminal("mlterm", "mlterm", "mlterm", ["mlterm", "-g", "80x25"], ("--title", "{}"),
             alt_eighth_bit=True),
    Terminal("zutty", "zutty", "zutty", ["zutty", "-geometry", "80x25"], ("-title", "{}"),
             environment=SOFTWARE_GL),
    # PuTTY's own terminal (TERM=xterm), the emulation of the client most SysOps reach their
    # systems with.
    Terminal("putty", "PuTTY", "pterm", ["pterm", "-geometry", "80x25",
                                         "-fn", f"client:{FONT} 11"], ("-T", "{}"),
             pasted_controls="drop"),
    # mosh-client in xterm, its server on 127.0.0.1 running the session (TERM=xterm).
    Terminal("mosh", "mosh", "mosh", XTERM, ("-T", "{}"), host="mosh", executable="mosh-client"),
    # GNU screen in xterm, as it comes: no alternate screen.
    Terminal("screen", "GNU screen", "screen", XTERM, ("-T", "{}"), host="screen",
             executable="screen"),
    # Eterm shows no UTF-8: a KOI8-R locale and font, as its Russian users have it, and none of
    # its theme's pictures and bars.
    Terminal("eterm", "Eterm", "eterm",
             ["Eterm", "-g", "80x25", "-F", "-misc-fixed-medium-r-normal--18-*-*-*-c-90-koi8-r",
              "-P", "", "--scrollbar", "0", "--buttonbar", "0"], ("-T", "{}"),
             marks_paste=False, environment={"LC_ALL": "ru_RU.KOI8-R"}),
    # LXTerminal and MATE Terminal (VTE) open their File menu at F10, unless told not to.
    vte_terminal("lxterminal", "LXTerminal", "lxterminal", ["lxterminal", "--geometry=80x25"],
                 ("--title={}",), "-e", f10_setting="disablef10=true",
                 config={"lxterminal/lxterminal.conf": "[general]\ndisablef10=true\n"},
                 environment=NO_DESKTOP),
    vte_terminal("mate-terminal", "MATE Terminal", "mate-terminal",
                 ["mate-terminal", "--disable-factory", "--geometry=80x25"], ("--title={}",),
                 "-x", f10_setting="use-menu-accelerators",
                 config={"glib-2.0/settings/keyfile":
                         "[org/mate/terminal/global]\nuse-menu-accelerators=false\n"},
                 environment={**NO_DESKTOP, "GSETTINGS_BACKEND": "keyfile"}),
    # qterminal takes no size in columns and rows: its window a little larger than the form.
    Terminal("qterminal", "qterminal", "qterminal", ["qterminal"], (), "-e",
             joined_command=True, environment=NO_DESKTOP,
             config={"qterminal.org/qterminal.ini":
                     f"[General]\nfontFamily={FONT}\nfontSize=11\nAskOnExit=false\n"
                     "SaveSizeOnExit=false\nSavePosOnExit=false\n"
                     "[MainWindow]\nsize=@Size(750 530)\nfixedSize=@Size(750 530)\n"}),
    # Its toolkit asks for a scale at the first start (~/.elementary); it drops a paste's
    # control characters.
    Terminal("terminology", "Terminology", "terminology",
             ["terminology", "-g", "80x25", "-f", f"{FONT}/11"], ("-T", "{}"), "-e",
             joined_command=True, window_manager=True, config={}, first_start=True,
             pasted_controls="drop", environment=NO_DESKTOP),
    # The kernel's own console in a virtual machine, driven through QEMU's monitor.
    Terminal("linux-console", "the Linux console", "qemu-system-x86", ["qemu-system-x86_64"],
             console=True),
]}

# What the console's virtual machine is made of, beside QEMU: Debian's kernel, a static
# busybox and console-setup's fonts.
CONSOLE_PACKAGES = ["linux-image-amd64", "busybox-static", "console-setup-linux"]


# The suite's own X displays, :50 to :60; terminals beyond eleven share them one after another.
DISPLAYS = range(50, 61)


def displays():
    """Each terminal's name and display number (0 for the console, which needs none)."""
    x_terminals = [name for name, terminal in TERMINALS.items() if not terminal.console]
    for name, terminal in TERMINALS.items():
        number = 0 if terminal.console else DISPLAYS[x_terminals.index(name) % len(DISPLAYS)]
        yield name, number


def packages():
    names = ["xvfb", "xdotool", "xclip", "imagemagick", "fonts-dejavu-core", "xfonts-base",
             "libgl1-mesa-dri", "python3", "dbus"]
    for terminal in TERMINALS.values():
        names.append(terminal.package)
        if terminal.host:
            names += ["xterm", HOSTS[terminal.host]]
        if terminal.window_manager:
            names.append("twm")
        names += terminal.helper_packages
        if terminal.console:
            names += CONSOLE_PACKAGES
    return list(dict.fromkeys(names))


if __name__ == "__main__":
    if sys.argv[1:] == ["displays"]:
        print("\n".join(f"{name} {number}" for name, number in displays()))
    elif sys.argv[1:] == ["packages"]:
        print("\n".join(packages()))
    else:
        sys.exit("usage: emulator_table.py displays|packages")
