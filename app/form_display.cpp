// SPDX-License-Identifier: MIT
#include "app/form_display.h"

#include <algorithm>
#include <cstring>

#include "app/form_state.h"
#include "app/station_record.h"
#include "console/console.h"
#include "console/cp866.h"
#include "console/cp866_glyphs.h"
#include "console/io_error.h"
#include "console/pc_colors.h"
#include "console/program_end.h"
#include "kit/frames.h"
#include "kit/screen_writer.h"

namespace {

using namespace station_fields;

// Draws the form on the console screen: DrawFormFrame lays down the frame, title and help line,
// and DrawFormFields puts the labels and the values of Station inside it. Rows are built as
// strings of fixed length, so that values land in the columns where the field table places its
// editors. DrawFormFields keeps the drawn cells in Form.Drawn together with the record and colours
// they came from, and copies them back while neither has changed. DrawFormFrame clears the
// interior, so it must run before the fields are drawn.
String255 Repeat(std::uint8_t character, int count) {
  String255 text;
  for (int i = 0; i < count; ++i) text.Append(character);
  return text;
}

void WriteAt(int column, int row, const String255& text) {
  MoveCursor(column, row);
  WriteChecked(text);
}

// The field's text followed by blanks out to its full width.
String255 Padded(const RecordField& field) {
  const String255 text = field.Text(Station);
  // The fixed width keeps what follows in its column and wipes the rest of a longer earlier value.
  // A modem speed of "2400" gets one blank, as its capacity is 5.
  return text + Spaces(static_cast<std::int16_t>(field.capacity - text.size()));
}

String255 Digits(const RecordField& field, int first, int count) {
  String255 text;
  for (int position = first; position < first + count; ++position) {
    text.Append(field.Position(Station, position));
  }
  return text;
}

// DDD-DD-DD from positions 1 to 7, whatever the length byte says.
String255 AsNumber(const RecordField& field) {
  return Digits(field, 1, 3) + "-"_cp866 + Digits(field, 4, 2) + "-"_cp866 + Digits(field, 6, 2);
}

// HH:MM-HH:MM from position `first`.
String255 AsHours(const RecordField& field, int first) {
  // Weekday hours start at position 1 and weekend hours at 9. With first = 9, the digits 10001800
  // in positions 9 to 16 give 10:00-18:00.
  return Digits(field, first, 2) + ":"_cp866 + Digits(field, first + 2, 2) + "-"_cp866 +
         Digits(field, first + 4, 2) + ":"_cp866 + Digits(field, first + 6, 2);
}

// Shared by drawing and by CopyDrawnCells, which must start at the same column.
constexpr int kFieldRowsColumn = 3;

void NoteDrawn(int row, int last_column) {
  // Indexed by the row number itself, so element 0 stays unused.
  Form.Drawn.last_column[static_cast<std::size_t>(row)] = static_cast<std::uint8_t>(last_column);
}

void DrawConsoleRow(int row, const String255& label, const RecordField& field) {
  MoveCursor(kFieldRowsColumn, row);
  WriteText(label);
  WriteGlyphs(Padded(field));
  WriteText(" "_cp866);
  CheckIoError();
  NoteDrawn(row, Console.screen.cursor_x);
}

void DrawCellRow(int row, const String255& text) {
  PutText(kFieldRowsColumn, static_cast<std::uint8_t>(row), text);
  // A text of 76 characters ends in column 3 + 76 - 1 = 78. The cap keeps the later cell copy
  // inside the row.
  NoteDrawn(row,
            std::min<int>(kScreenColumns, kFieldRowsColumn + static_cast<int>(text.size()) - 1));
}

// The form's frame round the whole screen: double lines, the inside cleared, no shadow. Its
// inner height is the screen's, which DrawFrame cuts to the rows between its top and bottom.
constexpr std::uint8_t kFormLeft = 1;
constexpr std::uint8_t kFormTop = 1;
constexpr std::uint8_t kFormInnerWidth = kScreenColumns - 2;
constexpr std::uint8_t kFormInnerHeight = kScreenRows;

}  // namespace

void DrawFormFrame() {
  SetPanelColors();
  DrawFrame(kFormLeft, kFormTop, kFormInnerWidth, kFormInnerHeight, kDoubleLineStyle, kNoShadow, {},
            kFillInterior);
  WriteAt(69, 1, "╦"_cp866);
  WriteAt(69, 2, "║"_cp866);
  // Twelve characters from column 69 end in column 80, where the last one joins the frame's right
  // side.
  WriteAt(69, 3, "╚══════════╣"_cp866);
  SetForeground(pc_color::kBlack);
  SetBackground(pc_color::kWhite);
  DrawTitle(" Заполнение анкеты на регистрацию BBS "_cp866, 1, 1);
  SetPanelColors();
  WriteAt(2, 23, Repeat(glyph::kLightHorizontal, 78));
  WriteAt(kHelpLineColumn, kHelpLineRow, kHelpLine);
}

void ShowOnHelpLine(const String255& text) {
  const std::size_t width = kHelpLine.size();
  const std::size_t length = std::min<std::size_t>(text.size(), width);
  // Centres by blanks on both sides of a 78-character line: a text of 21 gets 28 before and 29
  // after. Filling the full width wipes the previous message, and a longer text is cut at the
  // right.
  String255 line = Spaces(static_cast<std::int16_t>((width - length) / 2));
  for (std::size_t at = 1; at <= length; ++at) line.Append(text.At(at));
  line.Append(Spaces(static_cast<std::int16_t>(width - line.size())));
  const std::uint8_t saved_attr = Console.CurrentAttr;
  SetPanelColors();
  PutText(kHelpLineColumn, kHelpLineRow, line);
  Console.CurrentAttr = saved_attr;
}

namespace {

void DrawFieldRows() {
  DrawConsoleRow(6, "                   Название станции: "_cp866, kStationName);
  DrawConsoleRow(7, "                      СисОп: "_cp866, kSysopName);

  // Label lengths are tied to the columns in kFieldTable. This label has 26 characters from column
  // 3, so it ends in column 28, the left marker's cell of the first phone group; changing its
  // length means moving the table's columns too.
  DrawCellRow(9, " Телефон модемный         "_cp866 + AsNumber(kModemPhone) +
                     "     Телефон голосовой        "_cp866 + AsNumber(kVoicePhone) + " "_cp866);
  DrawCellRow(10, " Время работы в будни    "_cp866 + AsHours(kModemHours, 1) +
                      "    Время работы в будни    "_cp866 + AsHours(kVoiceHours, 1) + " "_cp866);
  DrawCellRow(11, " Время работы в выходные "_cp866 + AsHours(kModemHours, 9) +
                      "    Время работы в выходные "_cp866 + AsHours(kVoiceHours, 9) + " "_cp866);
  DrawCellRow(12, " Марка модема "_cp866 + Padded(kModemModel) + " и его скорость "_cp866 +
                      Padded(kModemSpeed) + " "_cp866);
  DrawCellRow(13, " На каком софте BBS "_cp866 + Padded(kBbsSoftware) + " "_cp866);
  DrawCellRow(14, " FTN адреса "_cp866 + Padded(kFtnAddresses) + " "_cp866);
  DrawCellRow(15, "          ┌──> http "_cp866 + Padded(kHttpAddress) + " "_cp866);
  DrawCellRow(16, " Internet─┼───> ftp "_cp866 + Padded(kFtpAddress) + " "_cp866);
  DrawCellRow(17, "          └> e-mail "_cp866 + Padded(kEmailAddress) + " "_cp866);
  // The 58 dashes match the capacity of the three text lines below, so the box closes only while
  // both agree.
  DrawCellRow(18, "   Немного о   ┌"_cp866 + Repeat(glyph::kLightHorizontal, 58) + "┐ "_cp866);
  DrawCellRow(19, " специализации │"_cp866 + Padded(kAboutLine1) + "│ "_cp866);
  DrawCellRow(20, "      BBS      │"_cp866 + Padded(kAboutLine2) + "│ "_cp866);
  DrawCellRow(21, "  и пара слов  │"_cp866 + Padded(kAboutLine3) + "│ "_cp866);
  DrawCellRow(22, "   от СисОпа   └"_cp866 + Repeat(glyph::kLightHorizontal, 58) + "┘ "_cp866);
}

bool SameAsDrawn() {
  const DrawnFields& drawn = Form.Drawn;
  // Compares the current colours, so SetPanelColors must come first. A pending I/O error also
  // forces a real redraw.
  return drawn.valid && drawn.attribute == Console.CurrentAttr && !IoErrorPending() &&
         std::memcmp(&drawn.record, &Station, sizeof Station) == 0;
}

// Only the cells the rows were drawn in, from the first column to the last of each.
void CopyDrawnCells(const Screen& from, Screen& to) {
  for (int row = 1; row <= kScreenRows; ++row) {
    const int last = Form.Drawn.last_column[static_cast<std::size_t>(row)];
    // Rows without fields have 0 here and are skipped.
    if (last < kFieldRowsColumn) continue;
    std::copy(&from.At(kFieldRowsColumn, row), &from.At(last, row) + 1,
              &to.At(kFieldRowsColumn, row));
  }
  to.cursor_x = from.cursor_x;
  to.cursor_y = from.cursor_y;
}

}  // namespace

void DrawFormFields() {
  SetPanelColors();
  if (SameAsDrawn()) {
    // Copied even though the record is unchanged, because an editor may have left its markers and
    // colours in these cells.
    CopyDrawnCells(Form.Drawn.screen, Console.screen);
    return;
  }
  // Cleared before drawing and set again only at the end, so a draw that breaks off cannot leave a
  // half-updated copy in use.
  Form.Drawn.valid = false;
  Form.Drawn.last_column = {};
  DrawFieldRows();
  Form.Drawn.record = Station;
  Form.Drawn.attribute = Console.CurrentAttr;
  // Has to follow DrawFieldRows, which fills in the last_column values this copy goes by.
  CopyDrawnCells(Console.screen, Form.Drawn.screen);
  Form.Drawn.valid = !IoErrorPending();
}
