// SPDX-License-Identifier: MIT
// The capabilities of a terminal that the output path uses, as its terminfo entry names them,
// without padding.
#pragma once

#include <string>
#include <string_view>

struct TerminalCaps {
  // Cursor motion: absolute, relative, to a column or row, and saving it.
  std::string cup, home, cr, cuu1, cud1, cuf1, cub1, cuu, cud, cuf, cub, hpa, vpa, sc, rc;
  // Erasing: the whole screen, to the end of the line, a number of characters.
  std::string clear, el, ech;
  // Inserting a blank cell, or a number of them; insert mode on and off.
  std::string ich1, ich, smir, rmir;
  // Attributes and colours, by palette number and (setrgbf, setrgbb) by red, green and blue.
  std::string sgr0, bold, rev, blink, smul, setaf, setab, setrgbf, setrgbb, op;
  // The cursor's visibility and its style (Ss takes 0 default, 2 block, 4 underline; Se resets
  // it).
  std::string civis, cnorm, cursor_style, cursor_style_reset;
  // The cursor's colour back to the terminal's own (Cr).
  std::string cursor_color_reset;
  // Modes: the alternate screen, the keypad, automatic margins, and the bell.
  std::string smcup, rmcup, smkx, rmkx, smam, rmam, bel;
  // The question whose answer says where the cursor is (CPR); the start-up probe asks it.
  std::string cursor_query;
  // Bracketed paste on and off: BE and BD, or xterm's for any terminal like a VT100; empty for
  // any other terminal.
  std::string paste_on, paste_off;
  bool am = false;               // writing the last column wraps
  bool xenl = false;             // ... but only with the next character
  bool bce = false;              // erasing fills with the current background
  bool msgr = false;             // moving keeps the attributes intact
  bool direct_color = false;     // RGB or Tc: colours by red, green and blue
  bool vt100_like = false;       // ANSI addressing on a screen: unknown private modes are ignored
  bool newline_returns = false;  // the tty sends a line feed as CR LF (its onlcr mode)
  int colors = 0;
  int entry_rows = 0;  // the size the entry gives, 0 where it gives none
  int entry_columns = 0;
};

// Bracketed paste off, attributes and colours the terminal's own, the screen cleared in them
// (or, for an entry that cannot clear, the cursor at the start of the last of `rows`), cursor
// visible, keypad off, `keys_back` (the keyboard's modes as they were on this screen), alternate
// screen left, and then `cursor_give_back`, which puts the cursor's shape, blinking and colour
// back: what every way out writes, a crash included. A terminal without an alternate screen is
// left blank in its own colours, the cursor at its top for the words that follow.
std::string LeavingSequence(const TerminalCaps& caps, int rows, const std::string& cursor_give_back,
                            std::string_view keys_back = {});
// Into the alternate screen with the keypad sending its keys and pasted text marked, so that it
// can be told from typing.
// `first_question`, asked on the alternate screen as early as can be, goes right after entering
// it, so that a slow line brings its answer soonest.
std::string EnteringSequence(const TerminalCaps& caps, std::string_view first_question = {});
