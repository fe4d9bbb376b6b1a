# SPDX-License-Identifier: MIT
"""The terminal emulators the suite drives: how each is started at 80 x 25 with a command, as
root and without a desktop, whether F10 reaches the program, and which checks still wait for
the program's side (with what they wait for)."""
from dataclasses import dataclass, field

FONT = "DejaVu Sans Mono"
# kitty, alacritty and zutty draw with OpenGL: mesa's software renderer under Xvfb.
SOFTWARE_GL = {"LIBGL_ALWAYS_SOFTWARE": "1"}
# What the checks that still fail wait for.
# mlterm draws its underline cursor in its own foreground, black, and so unseen on the black
# field, whatever OSC 12 says; the program then draws a block of its own in either mode.
MLTERM_SHAPES = "an insert cursor in mlterm that shows and differs from the overwrite block"
# Konsole answers neither DECRQSS nor DECRQM, and the Se of its xterm-256color (ESC [ 2 SP q)
# leaves its blinking cursor steady.
KONSOLE_BLINKING = "a way back to Konsole's blinking cursor, which it does not report"
# No session bus under Xvfb: the GTK and Qt terminals must not wait for one.
NO_DESKTOP = {"DBUS_SESSION_BUS_ADDRESS": "disabled:", "NO_AT_BRIDGE": "1",
              "QT_QPA_PLATFORM": "xcb"}


@dataclass
class Terminal:
    name: str
    label: str  # as the README names it
    command: list
    title_options: tuple
    run_option: str
    f10: bool = True
    # What the terminal itself makes of an Esc inside a paste: Alacritty, Konsole and VTE drop it.
    pasted_escape: str = "\x1b"
    # The key that says yes to the terminal's warning before a paste of control characters or
    # several lines, as its user would.
    paste_confirm: str = ""
    # zutty draws its block whatever shape it is asked for; rxvt-unicode does not say its
    # cursor's style, so it keeps the one it has.
    cursor_shapes: bool = True
    environment: dict = field(default_factory=dict)
    waiting: dict = field(default_factory=dict)

    def argv(self, title, inner):
        titled = [option.format(title) for option in self.title_options]
        return [*self.command, *titled, self.run_option, *inner]


TERMINALS = {terminal.name: terminal for terminal in [
    # xterm turns the control characters of a paste into blanks unless told to pass them.
    Terminal("xterm", "xterm",
             ["xterm", "-geometry", "80x25", "-fa", FONT, "-fs", "11",
              "-xrm", "XTerm*allowPasteControls: true"], ("-T", "{}"), "-e"),
    # rxvt-unicode asks in its bottom line before a paste of control characters, where no window
    # shows when to answer: that question is left out.
    Terminal("rxvt-unicode", "rxvt-unicode",
             ["urxvt", "-geometry", "80x25", "-fn", f"xft:{FONT}:size=11",
              "-pe", "-confirm-paste"], ("-title", "{}"), "-e", cursor_shapes=False),
    Terminal("st", "st", ["stterm", "-g", "80x25", "-f", f"{FONT}:size=11"], ("-t", "{}"), "-e"),
    Terminal("kitty", "kitty",
             ["kitty", "--config", "NONE", "-o", "initial_window_width=80c",
              "-o", "initial_window_height=25c", "-o", "remember_window_size=no",
              "-o", f"font_family={FONT}", "-o", "font_size=11"], ("--title", "{}"), "--",
             environment=SOFTWARE_GL),
    Terminal("alacritty", "Alacritty",
             ["alacritty", "-o", "window.dimensions.columns=80",
              "-o", "window.dimensions.lines=25", "-o", f"font.normal.family={FONT}"],
             ("--title", "{}"), "-e", pasted_escape="", environment=SOFTWARE_GL),
    # With its menu bar, as it starts for its users: then it keeps F10.
    Terminal("xfce4-terminal", "Xfce Terminal",
             ["xfce4-terminal", "--disable-server", "--geometry", "80x25", "--hide-toolbar",
              "--hide-scrollbar", f"--font={FONT} 11"], ("--title", "{}"), "-x",
             f10=False, pasted_escape="", paste_confirm="Return", environment=NO_DESKTOP),
    # With a blinking cursor, which its cnorm would turn off.
    Terminal("konsole", "Konsole",
             ["konsole", "--nofork", "--separate", "--hide-menubar", "--hide-tabbar",
              "-p", "TerminalColumns=80", "-p", "TerminalRows=25",
              "-p", "BlinkingCursorEnabled=true"], ("-p", "tabtitle={}"), "-e",
             pasted_escape="", paste_confirm="alt+p", environment=NO_DESKTOP,
             waiting={"cursor blinking restored": KONSOLE_BLINKING}),
    Terminal("mlterm", "mlterm", ["mlterm", "-g", "80x25"], ("--title", "{}"), "-e",
             waiting={"cursor underline then block": MLTERM_SHAPES}),
    Terminal("zutty", "zutty", ["zutty", "-geometry", "80x25"], ("-title", "{}"), "-e",
             cursor_shapes=False, environment=SOFTWARE_GL),
]}
