// SPDX-License-Identifier: MIT
#include "support/printers.h"

#include <array>
#include <cstdio>
#include <optional>
#include <sstream>
#include <string_view>

#include "console/cp866.h"
#include "console/utf8.h"
#include "input/pc_keyboard.h"

namespace {

// Turns keys, decode results, cells and screens into readable text for test messages, and compares
// two screens row by row. KeyName looks for a named or typing key first and falls back to the
// character or its number; the printers of keys and of decode results both go through it. The
// screen printer and ScreenDiff share the same row helpers, which count columns and rows from 1,
// so a row reads the same in both. SameScreen decides by the screens' own equality and uses the
// diff and the cursor text only to explain a failure.
constexpr std::array<std::string_view, static_cast<std::size_t>(NamedKey::kCount)> kKeyNames = {
    "Up",  "Down", "Left", "Right", "Home",  "End",       "PgUp", "PgDn", "Ins",
    "Del", "F1",   "F2",   "F3",    "F4",    "F5",        "F6",   "F7",   "F8",
    "F9",  "F10",  "F11",  "F12",   "Enter", "Backspace", "Tab",  "Esc",  "Space"};

// The first named key, then typing key, whose plain, Shift, Ctrl or Alt code `key` is.
std::optional<std::string> ModifiedKeyName(const PcKey& key) {
  // The index serves both as the NamedKey value and as the place in kKeyNames, so the names must
  // stand in the enum's order. A name out of place would label another key's codes.
  for (std::size_t named = 0; named < kKeyNames.size(); ++named) {
    const KeyVariants& variants = VariantsOf(static_cast<NamedKey>(named));
    const std::string name(kKeyNames[named]);
    if (key == variants.plain) return name;
    if (key == variants.shift) return "Shift+" + name;
    if (key == variants.ctrl) return "Ctrl+" + name;
    if (key == variants.alt) return "Alt+" + name;
  }
  for (const TypingKey& typing : kTypingKeys) {
    // A letter key is named by its capital: base 's' with shifted 'S' gives "Ctrl+S". Where the
    // shifted character is no capital, as with '1' and '!', the base is used.
    const char upper =
        typing.shifted >= 'A' && typing.shifted <= 'Z' ? typing.shifted : typing.base;
    // A Ctrl code of 0 is passed over; otherwise a key of code 0 could match such an entry and be
    // printed as a Ctrl combination.
    if (typing.ctrl.code != 0 && key == typing.ctrl) return std::string("Ctrl+") + upper;
    if (key == Extended(typing.alt_scan)) return std::string("Alt+") + upper;
  }
  return std::nullopt;
}

std::string Hex(unsigned value) {
  // Room for a byte such as 0x1B with its terminator and to spare; snprintf would cut a longer
  // value rather than overrun.
  char text[8];
  std::snprintf(text, sizeof text, "0x%02X", value);
  return text;
}

std::string Glyph(std::uint8_t character) {
  std::string text;
  // A zero cell is drawn as a space, in line with IsBlank, so it keeps its column inside a row's
  // text.
  AppendUtf8(text, character == 0 ? U' ' : Cp866ToUnicode(character));
  return text;
}

bool IsBlank(const Cell& cell) { return cell.character == ' ' || cell.character == 0; }

// The row's characters through the screen font, trailing blanks cut.
std::string RowText(const Screen& screen, int row) {
  // Stays 0 for a row of blanks, which makes the text empty. Blanks before the last visible
  // character are kept, so columns still line up.
  int last = 0;
  for (int column = 1; column <= kScreenColumns; ++column) {
    if (!IsBlank(screen.At(column, row))) last = column;
  }
  std::string text;
  for (int column = 1; column <= last; ++column) text += Glyph(screen.At(column, row).character);
  return text;
}

// The row's attributes as runs: "1-9:07 10-80:1E".
std::string RowColours(const Screen& screen, int row) {
  std::string runs;
  int start = 1;
  // Goes one column past the screen to close the last run; there the first test below fails before
  // the screen is asked for a column it lacks. With 07 in 1-9 and 1E from 10 on, column 10 closes
  // "1-9:07" and the extra step closes the run that began at 10.
  for (int column = 2; column <= kScreenColumns + 1; ++column) {
    const std::uint8_t run_attribute = screen.At(start, row).attribute;
    if (column <= kScreenColumns && screen.At(column, row).attribute == run_attribute) continue;
    char run[24];
    std::snprintf(run, sizeof run, "%s%d-%d:%02X", runs.empty() ? "" : " ", start, column - 1,
                  unsigned{run_attribute});
    runs += run;
    start = column;
  }
  return runs;
}

bool RowDiffers(const Screen& a, const Screen& b, int row, bool attributes) {
  for (int column = 1; column <= kScreenColumns; ++column) {
    const Cell& x = a.At(column, row);
    const Cell& y = b.At(column, row);
    // Compares the stored characters, so a 0 against a space counts as a difference although
    // RowText shows both alike.
    if (attributes ? x.attribute != y.attribute : x.character != y.character) return true;
  }
  return false;
}

std::string CursorText(const Screen& screen) {
  std::ostringstream text;
  text << "(" << screen.CursorColumn() << "," << screen.CursorRow() << ") lines "
       << int{screen.cursor_start} << "-" << int{screen.cursor_end};
  return text.str();
}

}  // namespace

std::string KeyName(const PcKey& key) {
  const std::string kind = key.extended ? "Extended(" : "Ordinary(";
  // Names come before characters, so a code that belongs to a named key is printed by that name
  // even where it could be shown in quotes.
  if (const auto name = ModifiedKeyName(key)) return kind + *name + ")";
  if (!key.extended && key.code > 0x20 && key.code < 0x7F) {
    return kind + "'" + static_cast<char>(key.code) + "')";
  }
  if (!key.extended && key.code >= 0x80) return kind + Hex(key.code) + " " + Glyph(key.code) + ")";
  // What is left are unnamed extended keys and unnamed ordinary codes up to 0x20 or equal to 0x7F;
  // they are printed as decimal numbers.
  return kind + std::to_string(key.code) + ")";
}

// GoogleTest finds PrintTo by the type of its argument, so these overloads stay outside the
// unnamed namespace and are declared in the header.
void PrintTo(const PcKey& key, std::ostream* out) { *out << KeyName(key); }

void PrintTo(const DecodeResult& result, std::ostream* out) {
  switch (result.outcome) {
    case DecodeOutcome::kKey:
      *out << KeyName(result.key) << " from " << result.consumed << " bytes";
      // A code point of 0 means there is no such letter to report. std::hex stays in force on the
      // stream, so std::dec must follow it or later numbers would come out in hexadecimal.
      if (result.code_point != 0) {
        *out << ", a letter U+" << std::hex << static_cast<std::uint32_t>(result.code_point)
             << std::dec << " a mark may change";
      }
      return;
    case DecodeOutcome::kDropped:
      *out << "dropped " << result.consumed << " bytes";
      return;
    case DecodeOutcome::kNeedMore:
      *out << "needs more (consumed " << result.consumed << ")";
      return;
    case DecodeOutcome::kPasteStart:
      *out << "paste starts, " << result.consumed << " bytes";
      return;
    case DecodeOutcome::kPasteEnd:
      *out << "paste ends, " << result.consumed << " bytes";
      return;
    case DecodeOutcome::kAnswer:
      *out << "answer " << static_cast<int>(result.answer.kind) << " (" << result.answer.values[0]
           << ", " << result.answer.values[1] << ", " << result.answer.values[2] << "), "
           << result.consumed << " bytes";
      return;
    case DecodeOutcome::kSpelled:
      *out << "spelled";
      for (const std::uint8_t byte : result.spelling.Bytes()) *out << " " << Hex(byte);
      *out << " from " << result.consumed << " bytes";
      return;
    case DecodeOutcome::kMark:
      *out << "mark U+" << std::hex << static_cast<std::uint32_t>(result.code_point) << std::dec
           << " from " << result.consumed << " bytes";
      return;
    case DecodeOutcome::kLongSequence:
    case DecodeOutcome::kLongString:
      *out << "too long, dropped " << result.consumed << " bytes and the rest";
      return;
  }
}

void PrintTo(const Cell& cell, std::ostream* out) {
  *out << "'" << Glyph(cell.character) << "' " << Hex(cell.character) << " in "
       << Hex(cell.attribute);
}

void PrintTo(const Screen& screen, std::ostream* out) {
  *out << "screen, cursor " << CursorText(screen);
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string text = RowText(screen, row);
    // The row number is printed because blank rows are skipped. A row of coloured blanks is
    // skipped too, as only text counts here.
    if (!text.empty()) *out << "\n  row " << row << " |" << text << "|";
  }
}

std::string ScreenDiff(const Screen& actual, const Screen& expected) {
  std::string diff;
  for (int row = 1; row <= kScreenRows; ++row) {
    const std::string label = "row " + std::to_string(row);
    // Text and colours are compared apart, so a row adds two lines for each of them that differs,
    // and none for the other.
    if (RowDiffers(actual, expected, row, false)) {
      diff.append(label).append(" text    got |").append(RowText(actual, row)).append("|\n");
      diff.append(label).append(" text   want |").append(RowText(expected, row)).append("|\n");
    }
    if (RowDiffers(actual, expected, row, true)) {
      diff.append(label).append(" colours  got ").append(RowColours(actual, row)).append("\n");
      diff.append(label).append(" colours want ").append(RowColours(expected, row)).append("\n");
    }
  }
  return diff;
}

testing::AssertionResult SameScreen(const Screen& actual, const Screen& expected) {
  if (actual == expected) return testing::AssertionSuccess();
  std::string cursor;
  // ScreenDiff leaves the cursor out, so its position and shape are compared here; with equal
  // cells this line is what explains the failure.
  if (CursorText(actual) != CursorText(expected)) {
    cursor = "cursor got " + CursorText(actual) + " want " + CursorText(expected) + "\n";
  }
  return testing::AssertionFailure() << "the screens differ:\n"
                                     << ScreenDiff(actual, expected) << cursor;
}
