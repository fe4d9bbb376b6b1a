// SPDX-License-Identifier: MIT
// The form's screen as the SysOp should see it, built from the form's own texts: the rows that
// a record's values give, and the colours of its regions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_terminal.h"

// The values as the screen shows them (UTF-8); the defaults are those of a first run.
struct FormValues {
  std::string station_name;
  std::string sysop_name;
  std::string modem_phone = "0000000";
  std::string modem_hours = "0100070001000700";
  std::string voice_phone = "0000000";
  std::string voice_hours = "1900210019002100";
  std::string modem_model;
  std::string modem_speed;
  std::string bbs_software;
  std::string ftn_addresses;
  std::string http_address;
  std::string ftp_address;
  std::string email_address;
  std::string about_line1;
  std::string about_line2;
  std::string about_line3;
};

// Where the clock stands; a screen's clock is masked as kMaskedClock before rows are compared.
inline constexpr int kClockColumn = 71;
inline constexpr int kClockRow = 2;
inline constexpr std::string_view kMaskedClock = "##:##:##";

// The 25 rows of 80 characters, with the clock masked and no field being edited.
std::vector<std::string> ExpectedFormRows(const FormValues& values);
// The line editor's two markers around a field: `left` at `column`, `right` just after the
// field's `width` cells.
void PutMarkers(std::vector<std::string>& rows, int column, int row, int width,
                std::string_view left, std::string_view right);
// The terminal's rows, with the clock masked when it shows a time; a form drawn away from the
// top-left corner has its clock that many columns and rows further.
std::vector<std::string> ShownRows(const PtyTerminal& terminal, int column_offset = 0,
                                   int row_offset = 0);

// The UTF-8 text's length in characters.
int CharacterCount(std::string_view utf8);

// Palette indexes as the terminal receives them for the PC's colours.
inline constexpr int kAnsiBlack = 0;
inline constexpr int kAnsiBlue = 4;
inline constexpr int kAnsiLightGrey = 7;
inline constexpr int kAnsiLightGreen = 10;
inline constexpr int kAnsiYellow = 11;

struct CellLook {
  int foreground;
  int background;
  bool bold = false;
  bool reverse = false;
};

// The form with field 1 being edited, in colour and in monochrome.
CellLook ExpectedFormColours(int column, int row);
CellLook ExpectedMonochromeForm(int column, int row);
// The same colours as the PC showed them (0x0000AA for blue, ...), as RgbColor values.
CellLook ExpectedDirectFormColours(int column, int row);

// Compares every cell with `expected`: background and reverse video everywhere, foreground and
// bold on the cells that show a glyph (on a blank they cannot be seen).
testing::AssertionResult ShowsLook(const PtyTerminal& terminal,
                                   CellLook (*expected)(int column, int row));
