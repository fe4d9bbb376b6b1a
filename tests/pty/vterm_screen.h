// SPDX-License-Identifier: MIT
// The libvterm screen on which the terminal tests and the benchmark show what the program
// writes: UTF-8, with the alternate screen unless asked to keep one, read cell by cell when
// asked.
#pragma once

#include <sys/ioctl.h>
#include <vterm.h>

// Callbacks that hear only the terminal's properties (cursor, alternate screen); no damage is
// tracked, as the cells are read when a check wants them.
constexpr VTermScreenCallbacks PropertiesOnly(int (*settermprop)(VTermProp, VTermValue*, void*)) {
  return {
      .damage = nullptr,
      .moverect = nullptr,
      .movecursor = nullptr,
      .settermprop = settermprop,
      .bell = nullptr,
      .resize = nullptr,
      .sb_pushline = nullptr,
      .sb_popline = nullptr,
  };
}

// The terminal's answers go to `output`; `callbacks` must outlive the screen. Without
// `alternate_screen` the screen ignores the switch to it, as GNU screen does with altscreen off.
inline VTermScreen* OpenScreen(VTerm* vterm, VTermOutputCallback* output,
                               const VTermScreenCallbacks& callbacks, void* user,
                               bool alternate_screen = true) {
  vterm_set_utf8(vterm, 1);
  vterm_output_set_callback(vterm, output, user);
  VTermScreen* screen = vterm_obtain_screen(vterm);
  vterm_screen_enable_altscreen(screen, alternate_screen ? 1 : 0);
  vterm_screen_set_callbacks(screen, &callbacks, user);
  vterm_screen_reset(screen, 1);
  return screen;
}

// The screen and its pty resized together; the pty's resize sends the program SIGWINCH. False
// when the pty refused it.
inline bool ResizeScreen(VTerm* vterm, int master, int columns, int rows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  vterm_set_size(vterm, rows, columns);
  return ioctl(master, TIOCSWINSZ, &size) == 0;
}
