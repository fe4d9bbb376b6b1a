// SPDX-License-Identifier: MIT
#include "form_screen.h"

#include <regex>
#include <sstream>
#include <stdexcept>

namespace {

// Builds what the form should look like, as rows of UTF-8 text and as a look for each cell, and
// compares looks with what a terminal shows. Columns and rows count from 1, and widths are in
// characters, since the frame and the Cyrillic text take several bytes a character.
// ExpectedFormRows gives the form without edit markers, PutMarkers adds them, and ShownRows reads
// the terminal with the time masked, so that both sides can be compared directly. The colour
// functions all rest on RegionOf, and ShowsLook takes such a function as a pointer.
std::string Repeat(std::string_view piece, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += piece;
  return text;
}

std::string Padded(const std::string& text, int width) {
  // The max keeps a text wider than the field from giving a negative count, which would turn into
  // a huge size. Such a text is returned whole, and RequireFullWidth then reports the row.
  return text +
         std::string(static_cast<std::size_t>(std::max(0, width - CharacterCount(text))), ' ');
}

// DDD-DD-DD from positions 1..7.
std::string Number(const std::string& digits) {
  return digits.substr(0, 3) + "-" + digits.substr(3, 2) + "-" + digits.substr(5, 2);
}

// HH:MM-HH:MM from position `from` (1-based).
std::string Hours(const std::string& digits, std::size_t from) {
  // With from = 9, 0830173001000700 yields 01000700 and so 01:00-07:00; from = 1 yields
  // 08:30-17:30.
  const std::string part = digits.substr(from - 1, 8);
  return part.substr(0, 2) + ":" + part.substr(2, 2) + "-" + part.substr(4, 2) + ":" +
         part.substr(6, 2);
}

// A row inside the frame: its PutText or console text from column 3, blanks to column 79.
std::string FramedRow(const std::string& from_column_3) {
  // The frame and a blank, 77 characters and the closing frame make 80.
  return "║ " + Padded(from_column_3, 77) + "║";
}

// Byte offset of the character in `column` (1-based) of a UTF-8 row.
std::size_t OffsetOfColumn(const std::string& row, int column) {
  std::size_t at = 0;
  for (int seen = 1; seen < column; ++seen) {
    // Steps over the first byte of a character, then over its continuation bytes, those of the
    // form 10xxxxxx. In a row that starts with the three-byte "║" and a blank, column 2 is at
    // offset 3 and column 3 at offset 4.
    do ++at;
    while (at < row.size() && (static_cast<unsigned char>(row[at]) & 0xC0) == 0x80);
  }
  return at;
}

// Puts `text` in place of the `count` characters from `column`.
void Overwrite(std::string& row, int column, std::string_view text, int count = 1) {
  // Both ends are found before the row changes, because the new text may differ in bytes from the
  // old: a blank of one byte gives way to a "■" of three.
  const std::size_t start = OffsetOfColumn(row, column);
  const std::size_t end = OffsetOfColumn(row, column + count);
  row.replace(start, end - start, text);
}

}  // namespace

int CharacterCount(std::string_view utf8) {
  int count = 0;
  // Adds 1 for each byte that begins a character, so a combining mark counts as a character of its
  // own.
  for (const char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80;
  return count;
}

namespace {

// A row of another width is a fault in the expectation, not in the program.
void RequireFullWidth(const std::vector<std::string>& rows) {
  for (std::size_t row = 0; row < rows.size(); ++row) {
    // Without this check, a row of the wrong width would only look like a screen that never
    // matches; the exception names the row instead.
    if (CharacterCount(rows[row]) != 80) {
      throw std::logic_error("expected row " + std::to_string(row + 1) + " is not 80 wide");
    }
  }
}

}  // namespace

std::vector<std::string> ExpectedFormRows(const FormValues& values) {
  const std::string blank_row = "║" + std::string(78, ' ') + "║";
  const std::string about_top = Repeat("─", 58);
  // In the top row 1 + 67 + 1 + 10 + 1 = 80, and the joint in column 69 opens the clock's box,
  // whose frame and mask follow in the next row.
  std::vector<std::string> rows = {
      "╔" + Repeat("═", 67) + "╦" + Repeat("═", 10) + "╗",
      "║" + std::string(19, ' ') + "┌" + Repeat("─", 38) + "┐" + std::string(8, ' ') + "║ " +
          std::string(kMaskedClock) + " ║",
      "║" + std::string(19, ' ') + "│ Заполнение анкеты на регистрацию BBS │" +
          std::string(8, ' ') + "╚" + Repeat("═", 10) + "╣",
      "║" + std::string(19, ' ') + "└" + Repeat("─", 38) + "┘" + std::string(19, ' ') + "║",
      blank_row,
      FramedRow("                   Название станции: " + Padded(values.station_name, 21) + " "),
      FramedRow("                      СисОп: " + Padded(values.sysop_name, 27) + " "),
      blank_row,
      FramedRow(" Телефон модемный         " + Number(values.modem_phone) +
                "     Телефон голосовой        " + Number(values.voice_phone) + " "),
      FramedRow(" Время работы в будни    " + Hours(values.modem_hours, 1) +
                "    Время работы в будни    " + Hours(values.voice_hours, 1) + " "),
      FramedRow(" Время работы в выходные " + Hours(values.modem_hours, 9) +
                "    Время работы в выходные " + Hours(values.voice_hours, 9) + " "),
      FramedRow(" Марка модема " + Padded(values.modem_model, 40) + " и его скорость " +
                Padded(values.modem_speed, 5) + " "),
      FramedRow(" На каком софте BBS " + Padded(values.bbs_software, 55) + " "),
      FramedRow(" FTN адреса " + Padded(values.ftn_addresses, 63) + " "),
      FramedRow("          ┌──> http " + Padded(values.http_address, 55) + " "),
      FramedRow(" Internet─┼───> ftp " + Padded(values.ftp_address, 55) + " "),
      FramedRow("          └> e-mail " + Padded(values.email_address, 55) + " "),
      FramedRow("   Немного о   ┌" + about_top + "┐ "),
      FramedRow(" специализации │" + Padded(values.about_line1, 58) + "│ "),
      FramedRow("      BBS      │" + Padded(values.about_line2, 58) + "│ "),
      FramedRow("  и пара слов  │" + Padded(values.about_line3, 58) + "│ "),
      FramedRow("   от СисОпа   └" + about_top + "┘ "),
      "║" + Repeat("─", 78) + "║",
      "║                  Нажмите F10 для записи анкеты. Esc - отбой                  ║",
      "╚" + Repeat("═", 78) + "╝",
  };
  RequireFullWidth(rows);
  return rows;
}

void PutMarkers(std::vector<std::string>& rows, int column, int row, int width,
                std::string_view left, std::string_view right) {
  Overwrite(rows.at(static_cast<std::size_t>(row - 1)), column, left);
  // `column` is the left marker's own; the field fills the next `width` characters, so 39 and 21
  // put the right marker in 61. Columns count characters, so the left marker's extra bytes don't
  // shift it.
  Overwrite(rows.at(static_cast<std::size_t>(row - 1)), column + width + 1, right);
}

std::vector<std::string> ShownRows(const PtyTerminal& terminal, int column_offset, int row_offset) {
  // Static, so the pattern is built once, however often a waiting test calls this.
  static const std::regex kTime("[0-2][0-9]:[0-5][0-9]:[0-5][0-9]");
  std::vector<std::string> rows;
  for (int row = 1; row <= terminal.rows(); ++row) rows.push_back(terminal.Row(row));
  const int clock_column = kClockColumn + column_offset;
  const int clock_row = kClockRow + row_offset;
  // Only eight characters that read as a time are masked, so a missing or garbled clock stays in
  // the rows and fails the comparison. A terminal too short to have the clock's row is left as it
  // is.
  if (terminal.rows() >= clock_row &&
      std::regex_match(terminal.Text(clock_column, clock_row, 8), kTime)) {
    Overwrite(rows[static_cast<std::size_t>(clock_row - 1)], clock_column, kMaskedClock, 8);
  }
  return rows;
}

enum class FormRegion { kPanel, kTitleBox, kClock, kStationNameField };

FormRegion RegionOf(int column, int row) {
  // 40 columns: the 38 of the title and the box's two sides.
  if (row >= 2 && row <= 4 && column >= 21 && column <= 60) return FormRegion::kTitleBox;
  if (row == kClockRow && column >= kClockColumn && column < kClockColumn + 8) {
    return FormRegion::kClock;
  }
  // 23 columns: the 21 of the field and a marker on each side.
  if (row == 6 && column >= 39 && column <= 61) return FormRegion::kStationNameField;
  return FormRegion::kPanel;
}

// Holds for the form as it opens, with the station name in the edit colours; once another field is
// being edited, the regions no longer fit.
CellLook ExpectedFormColours(int column, int row) {
  switch (RegionOf(column, row)) {
    case FormRegion::kTitleBox:
      return {kAnsiBlack, kAnsiLightGrey};
    case FormRegion::kClock:
      return {kAnsiLightGreen, kAnsiBlack};
    case FormRegion::kStationNameField:
      return {kAnsiYellow, kAnsiBlack};
    case FormRegion::kPanel:
      break;
  }
  return {kAnsiYellow, kAnsiBlue};
}

CellLook ExpectedDirectFormColours(int column, int row) {
  // Indexed as ANSI numbers: red, green and blue in that order of bits, bright at 8.
  constexpr std::uint32_t kCga[16] = {0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA,
                                      0x00AAAA, 0xAAAAAA, 0x555555, 0xFF5555, 0x55FF55, 0xFFFF55,
                                      0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
  CellLook look = ExpectedFormColours(column, row);
  // The colour is still an ANSI number from 0 to 15 when it indexes the table, so it must be
  // looked up just once: 1 becomes 0xAA0000.
  look.foreground = RgbColor(kCga[look.foreground]);
  look.background = RgbColor(kCga[look.background]);
  return look;
}

// A background other than black becomes reverse video, a bright foreground bold.
CellLook ExpectedMonochromeForm(int column, int row) {
  const FormRegion region = RegionOf(column, row);
  // The panel is bold and reversed, the title box reversed only, and the clock and the edited
  // field bold only. The colours themselves stay the terminal's defaults.
  return {kDefaultColor, kDefaultColor, region != FormRegion::kTitleBox,
          region == FormRegion::kPanel || region == FormRegion::kTitleBox};
}

testing::AssertionResult ShowsLook(const PtyTerminal& terminal,
                                   CellLook (*expected)(int column, int row)) {
  std::ostringstream wrong;
  int wrong_count = 0;
  for (int row = 1; row <= terminal.rows(); ++row) {
    for (int column = 1; column <= terminal.columns(); ++column) {
      const TerminalCell cell = terminal.Cell(column, row);
      const CellLook want = expected(column, row);
      // A blank shows nothing but its background, so its foreground and boldness are not compared;
      // a no-break space is treated the same way.
      const bool glyph = cell.character != U' ' && cell.character != U'\u00A0';
      if (cell.background == want.background && cell.reverse == want.reverse &&
          (!glyph || (cell.foreground == want.foreground && cell.bold == want.bold))) {
        continue;
      }
      // Counting goes on after the tenth wrong cell while the details stop, so the message stays
      // short but gives the true total.
      if (++wrong_count <= 10) {
        wrong << "column " << column << ", row " << row << " '" << Utf8(cell.character)
              << "': " << cell.foreground << " on " << cell.background << (cell.bold ? " bold" : "")
              << (cell.reverse ? " reversed" : "") << ", expected " << want.foreground << " on "
              << want.background << (want.bold ? " bold" : "") << (want.reverse ? " reversed" : "")
              << "\n";
      }
    }
  }
  if (wrong_count == 0) return testing::AssertionSuccess();
  return testing::AssertionFailure() << wrong_count << " cells look wrong:\n"
                                     << wrong.str() << terminal.Dump();
}
