// SPDX-License-Identifier: MIT
#include "kit/line_editor.h"

#include <algorithm>
#include <array>
#include <optional>
#include <utility>

#include "console/console.h"
#include "console/cp866_glyphs.h"
#include "console/io_error.h"
#include "console/pc_keys.h"
#include "kit/keyboard.h"
#include "kit/kit_state.h"
#include "kit/screen_writer.h"

namespace {

using namespace pc_key;

// The extended keys after which the edit goes on; every other one ends it.
constexpr std::array<std::uint8_t, 9> kEditingKeys = {kHome, kLeft,     kRight,     kEnd, kIns,
                                                      kDel,  kCtrlLeft, kCtrlRight, kAlt8};

struct Markers {
  std::uint8_t left;
  std::uint8_t right;
  std::uint8_t left_scroll;
  std::uint8_t right_scroll;
};

// Where the field is and how it is edited, as the caller asked.
struct FieldLayout {
  int column;  // of the left marker
  int row;
  int width;
  int max_length;
  bool numeric;
  Markers markers;
};

}  // namespace

// One edit's working state, over the field it edits; outside the file only Kit.EditAtWait
// points at it.
struct FieldEdit : FieldLayout {
  explicit FieldEdit(const FieldLayout& layout) : FieldLayout(layout) {}

  String255 text;
  int window_pos = 0;  // the cursor's cell in the window, 0..width
  int scroll = 0;      // characters hidden left of the window
  std::uint8_t key = 0;
  bool extended = false;
  bool first_key = true;
  bool redraw = false;
  // The place in the text of the character the last key typed, while a mark typed after it may
  // still change it: the key stored it and the edit went on.
  std::optional<int> just_typed;

  int TextPos() const { return window_pos + scroll; }
  int Length() const { return static_cast<int>(text.size()); }
  int RightMarkerColumn() const { return column + width + 1; }
};

namespace {

bool IsCharacterKey(std::uint8_t code) {
  return code >= kSpace && code != kCtrlBackspace && code != kChar255;
}

bool IsNumericCharacter(std::uint8_t character) {
  return (character >= '0' && character <= '9') || character == ',' || character == '-' ||
         character == '.';
}

// Keeps digits, "-" and ".", with "," read as the decimal point.
String255 NumericFilter(const String255& text) {
  String255 kept;
  for (std::uint8_t character : text) {
    if (IsNumericCharacter(character)) kept.Append(character == ',' ? '.' : character);
  }
  return kept;
}

// Every console write of the editor is checked, each at its own place. The text may come from
// a file, so its bytes are written as characters: a control byte shows as its glyph.
void WriteCharacter(std::uint8_t character, SourcePlace where = SourcePlace::Current()) {
  String255 text;
  text.Append(character);
  WriteGlyphsChecked(text, where);
}

void WriteBlanks(int count, SourcePlace where = SourcePlace::Current()) {
  WriteGlyphsChecked(Spaces(static_cast<std::int16_t>(count)), where);
}

void EmptyText(FieldEdit& edit) {
  edit.text.Clear();
  edit.window_pos = 0;
  edit.scroll = 0;
  edit.redraw = true;
}

void MoveRight(FieldEdit& edit) {
  if (edit.TextPos() < edit.max_length && edit.TextPos() < edit.Length()) ++edit.window_pos;
  if (edit.window_pos > edit.width) {
    edit.window_pos = edit.width;
    ++edit.scroll;
    edit.redraw = true;
  }
}

void MoveLeft(FieldEdit& edit) {
  --edit.window_pos;
  if (edit.window_pos < 0) {
    edit.window_pos = 0;
    edit.scroll = std::max(edit.scroll - 1, 0);
    edit.redraw = true;
  }
}

// Characters are numbered from 1; `position` past the end means none.
bool IsBlankAt(const FieldEdit& edit, int position) {
  return position >= 1 && position <= edit.Length() && edit.text.At(position) == glyph::kBlank;
}

// The text as an edit starts with it, and the width and maximum length in their order.
void FitGivenText(FieldEdit& edit) {
  if (edit.numeric) edit.text = NumericFilter(edit.text);
  if (edit.width > edit.max_length) std::swap(edit.width, edit.max_length);
  edit.text.Truncate(static_cast<std::size_t>(edit.max_length));
}

FieldEdit StartEdit(const FieldLayout& layout, const String255& given) {
  FieldEdit edit(layout);
  edit.text = given;
  edit.first_key = true;
  SetEditColors();
  FitGivenText(edit);
  edit.window_pos = 0;
  edit.scroll = 0;
  SetEditedField(edit.column, edit.row, edit.RightMarkerColumn() - edit.column + 1);

  MoveCursor(edit.column, edit.row);
  WriteCharacter(edit.markers.left);
  WriteBlanks(edit.width);
  MoveCursor(edit.RightMarkerColumn(), edit.row);
  WriteCharacter(edit.markers.right);
  edit.redraw = true;
  return edit;
}

void DrawMarkers(const FieldEdit& edit) {
  MoveCursor(edit.column, edit.row);
  WriteCharacter(edit.scroll > 0 ? edit.markers.left_scroll : edit.markers.left);
  MoveCursor(edit.RightMarkerColumn(), edit.row);
  const bool text_beyond = edit.width + edit.scroll < edit.Length();
  WriteCharacter(text_beyond ? edit.markers.right_scroll : edit.markers.right);
}

// Window cells past a non-empty view are left alone: what shortens the text blanks them first.
void DrawView(const FieldEdit& edit) {
  MoveCursor(edit.column + 1, edit.row);
  if (edit.text.empty()) {
    WriteBlanks(edit.width);
    return;
  }
  String255 view;
  const int last = std::min(edit.scroll + edit.width, edit.Length());
  for (int position = edit.scroll + 1; position <= last; ++position) {
    view.Append(edit.text.At(position));
  }
  WriteGlyphsChecked(view);
}

WaitingEdit AsWaiting(const FieldEdit& edit) {
  return WaitingEdit{.text = edit.text,
                     .text_pos = edit.TextPos(),
                     .window_pos = edit.window_pos,
                     .scroll = edit.scroll,
                     .width = edit.width,
                     .max_length = edit.max_length};
}

// Kit.EditAtWait is cleared however the wait ends, by a throw too.
struct EditAtWaitCleared {
  EditAtWaitCleared() = default;
  ~EditAtWaitCleared() { Kit.EditAtWait = nullptr; }
  EditAtWaitCleared(const EditAtWaitCleared&) = delete;
  EditAtWaitCleared& operator=(const EditAtWaitCleared&) = delete;
};

bool IsPasted() {
  return Kit.LastKeySource == KeySource::kPasted || Kit.LastKeySource == KeySource::kPasteBegins;
}

// The rest of a typed character's spelling goes into the field its first character went to, and
// what does not fit there is dropped: it never spills into the next field. False for a key that
// is dropped.
bool KeepSpelledKey() {
  if (Kit.LastKeySource == KeySource::kSpelled) return !Kit.SpellingCut;
  Kit.SpellingCut = false;
  return true;
}

// The separators a digit group shows, and the blanks between groups, which pasted text carries.
bool IsPastedSeparator(std::uint8_t key) {
  return key == '-' || key == ':' || key == kSpace || key == kTab;
}

// Pasted text is typed as if typed, but so that its lines stay one to a field and a formatted
// number runs through its digit groups. False for a pasted key that is dropped.
bool KeepPastedKey(FieldEdit& edit) {
  if (Kit.LastKeySource != KeySource::kPasted) Kit.PasteRest = PastedLineRest::kKept;
  if (!IsPasted()) return true;
  const bool line_end = edit.key == kEnter;
  const bool separator = edit.numeric && IsPastedSeparator(edit.key);
  switch (Kit.PasteRest) {
    case PastedLineRest::kDroppedToLineEnd:
      if (EndsSkippedPastedLine(edit.key, Kit.LastKeySource)) {
        Kit.PasteRest = PastedLineRest::kKept;
      } else {
        SkipPastedLine();  // what a key-by-key drop would come to, without the keys
      }
      return false;
    case PastedLineRest::kLineEndDropped:
      if (separator) return false;
      Kit.PasteRest = PastedLineRest::kKept;
      if (line_end) return false;
      break;
    case PastedLineRest::kKept:
      break;
  }
  if (separator) return false;
  if (edit.key == kTab) edit.key = kSpace;
  return true;
}

// A letter a mark makes of the one typed before it changes that one only while it stands as
// typed; with nothing to change it is no key at all.
bool KeepComposedKey(const FieldEdit& edit) {
  return Kit.LastKeySource != KeySource::kComposes || edit.just_typed.has_value();
}

// The cursor shows only while the editor waits for a key. A pasted key that is dropped is no
// key at all: the edit goes on as if it had not come, its first key still to come.
void ReadKey(FieldEdit& edit) {
  MoveCursor(edit.column + 1 + edit.window_pos, edit.row);
  ShowCursor();
  {
    const EditAtWaitCleared cleared;
    Kit.EditAtWait = &edit;
    do {
      WaitKey(edit.key, Kit.OrdinaryKey);
    } while (!KeepSpelledKey() || !KeepPastedKey(edit) || !KeepComposedKey(edit));
  }
  HideCursor();
}

void DeleteUnderCursor(FieldEdit& edit) {
  MoveCursor(edit.column + 1 + edit.window_pos, edit.row);
  WriteBlanks(edit.width - edit.window_pos);
  edit.text.Delete(static_cast<std::size_t>(edit.TextPos()) + 1);
  edit.redraw = true;
}

void MoveToEnd(FieldEdit& edit) {
  edit.redraw = true;
  edit.window_pos = std::min(edit.Length(), edit.width);
  edit.scroll = edit.Length() - edit.window_pos;
}

void HandleExtendedKey(FieldEdit& edit) {
  switch (edit.key) {
    case kIns:
      ToggleInsert();
      break;
    case kLeft:
      MoveLeft(edit);
      break;
    case kRight:
      MoveRight(edit);
      break;
    case kHome:
      edit.window_pos = 0;
      edit.scroll = 0;
      edit.redraw = true;
      break;
    case kEnd:
      MoveToEnd(edit);
      break;
    case kDel:
      DeleteUnderCursor(edit);
      break;
    case kCtrlRight:
      // Stops on the blank after a word.
      if (edit.TextPos() == edit.Length()) break;
      do {
        MoveRight(edit);
      } while (!IsBlankAt(edit, edit.TextPos() + 1) && edit.TextPos() != edit.Length());
      break;
    case kCtrlLeft:
      // Stops on the first character of a word.
      do {
        MoveLeft(edit);
      } while (edit.TextPos() != 0 && !IsBlankAt(edit, edit.TextPos()));
      break;
    default:
      break;
  }
}

void DeleteLeftOfCursor(FieldEdit& edit) {
  edit.redraw = true;
  if (edit.window_pos == 0) {
    MoveCursor(edit.column + 1, edit.row);
    WriteBlanks(edit.width);
  } else {
    MoveCursor(edit.column + edit.window_pos, edit.row);
    WriteBlanks(edit.width - edit.window_pos + 1);
  }
  edit.text.Delete(static_cast<std::size_t>(edit.TextPos()));
  MoveLeft(edit);
}

void TypeCharacter(FieldEdit& edit) {
  const int text_pos = edit.TextPos();
  const bool room = text_pos < edit.max_length && edit.Length() < edit.max_length;
  if (!room && Kit.InsertMode != 0) return;
  if (Kit.InsertMode != 0) {
    edit.text.Insert(static_cast<std::size_t>(text_pos) + 1, edit.key);
    edit.redraw = true;
  } else if (text_pos < edit.max_length) {
    // Overwriting needs no redraw: the cell written below is the whole change.
    if (text_pos == edit.Length()) {
      edit.text.Append(edit.key);
    } else {
      edit.text.At(static_cast<std::size_t>(text_pos) + 1) = edit.key;
    }
  }
  // Overwriting at the end of a full text shows the key on the marker and stores nothing.
  if (text_pos < edit.max_length) edit.just_typed = text_pos + 1;
  MoveCursor(edit.column + 1 + edit.window_pos, edit.row);
  WriteCharacter(edit.key);
  if (text_pos != edit.max_length) {
    ++edit.window_pos;
    if (edit.window_pos > edit.width) {
      edit.window_pos = edit.width;
      ++edit.scroll;
      edit.redraw = true;
    }
  }
  if (edit.key == kSpace && edit.numeric) {
    EmptyText(edit);
    edit.just_typed.reset();
  }
}

// The letter a mark typed after a character makes of it takes its place, as if typed there: the
// cursor stays after it, and the window is written as for the typed one.
void ChangeTypedCharacter(FieldEdit& edit, int place) {
  edit.text.At(static_cast<std::size_t>(place)) = edit.key;
  MoveCursor(edit.column + place - edit.scroll, edit.row);
  WriteCharacter(edit.key);
  if (Kit.InsertMode != 0) edit.redraw = true;
}

void HandleOrdinaryKey(FieldEdit& edit) {
  if (edit.key == kEnter || edit.key == kEsc) return;
  if (edit.key == kBackspace) {
    if (!edit.text.empty()) DeleteLeftOfCursor(edit);
    return;
  }
  if (!IsCharacterKey(edit.key)) return;
  // In a numeric field the first character typed replaces the old number.
  if (edit.numeric && edit.first_key) {
    EmptyText(edit);
    edit.first_key = false;
    MoveCursor(edit.column + 1, edit.row);
    WriteBlanks(edit.width);
  }
  TypeCharacter(edit);
}

// A character key with the text full and the cursor at its end acts as Enter, so that a field
// typed full moves on by itself.
bool EndsByItself(const FieldEdit& edit) {
  return !edit.extended && IsCharacterKey(edit.key) && edit.TextPos() == edit.max_length &&
         edit.Length() == edit.max_length;
}

bool EditGoesOn(const FieldEdit& edit) {
  if (edit.key == kEnter || edit.key == kEsc) return false;
  if (!edit.extended) return true;
  return std::find(kEditingKeys.begin(), kEditingKeys.end(), edit.key) != kEditingKeys.end();
}

// A pasted character that types into a text field without ending the edit needs the record and
// the editor's cells, and no cursor, clock or markers, which the key after it draws as they
// stand then.
void TypePastedCharacters(FieldEdit& edit) {
  TakePastedRun(
      [&edit](std::uint8_t key) {
        return !edit.numeric && IsCharacterKey(key) && edit.TextPos() + 1 < edit.max_length;
      },
      [&edit](std::uint8_t key) {
        Kit.LastKeySource = KeySource::kPasted;
        Kit.OrdinaryKey = 1;
        edit.key = key;
        edit.extended = false;
        TypeCharacter(edit);
        edit.first_key = false;
      });
}

void HandleKey(FieldEdit& edit) {
  const std::optional<int> just_typed = std::exchange(edit.just_typed, std::nullopt);
  if (Kit.LastKeySource == KeySource::kComposes) {
    ChangeTypedCharacter(edit, *just_typed);
    return;
  }
  // A blank empties a numeric field, whichever kind of key carries the code.
  if (edit.key == kSpace && edit.numeric) EmptyText(edit);
  edit.extended = Kit.OrdinaryKey == 0;
  if (edit.extended) {
    HandleExtendedKey(edit);
  } else {
    HandleOrdinaryKey(edit);
  }
  if (EndsByItself(edit)) {
    edit.key = kEnter;
    Kit.SpellingCut = true;
    if (IsPasted()) {
      Kit.PasteRest =
          edit.numeric ? PastedLineRest::kLineEndDropped : PastedLineRest::kDroppedToLineEnd;
    }
  }
  edit.first_key = false;
}

}  // namespace

void EditField(std::uint8_t column, std::uint8_t row, String255 text, std::uint8_t width,
               std::uint8_t max_length, std::uint8_t mode, std::uint8_t left_marker,
               std::uint8_t right_marker, std::uint8_t left_scroll_marker,
               std::uint8_t right_scroll_marker, String255& result, std::int16_t& key,
               std::uint8_t& changed) {
  const FieldLayout layout = {
      .column = column,
      .row = row,
      .width = width,
      .max_length = max_length,
      .numeric = mode == kNumericMode,
      .markers = {.left = left_marker,
                  .right = right_marker,
                  .left_scroll = left_scroll_marker,
                  .right_scroll = right_scroll_marker},
  };
  const String255 original = text;
  FieldEdit edit = StartEdit(layout, text);
  do {
    TypePastedCharacters(edit);
    DrawMarkers(edit);
    if (edit.redraw) DrawView(edit);
    edit.redraw = false;
    edit.extended = false;
    ReadKey(edit);
    HandleKey(edit);
  } while (EditGoesOn(edit));

  if (edit.numeric) edit.text = NumericFilter(edit.text);
  changed = edit.text == original ? 0 : 1;
  result = edit.text;
  key = edit.key;
  SetEditedField(0, 0, 0);
  SetIdleColors();
}

std::optional<WaitingEdit> EditWaitingForKey() {
  if (Kit.EditAtWait == nullptr) return std::nullopt;
  return AsWaiting(*Kit.EditAtWait);
}

void EditText(std::uint8_t column, std::uint8_t row, String255 text, std::uint8_t width,
              std::uint8_t max_length, String255& result, std::int16_t& key,
              std::uint8_t& changed) {
  EditField(column, row, text, width, max_length, kTextMode, glyph::kSquare, glyph::kSquare,
            glyph::kLeftTriangle, glyph::kRightTriangle, result, key, changed);
}

void EditNumber(std::uint8_t column, std::uint8_t row, String255 text, std::uint8_t width,
                std::uint8_t max_length, String255& result, std::int16_t& key,
                std::uint8_t& changed) {
  EditField(column, row, text, width, max_length, kNumericMode, glyph::kSquare, glyph::kSquare,
            glyph::kLeftTriangle, glyph::kRightTriangle, result, key, changed);
}

String255 LineEndResult(const String255& text, std::uint8_t width, std::uint8_t max_length,
                        std::uint8_t mode) {
  FieldEdit edit(FieldLayout{.column = 0,
                             .row = 0,
                             .width = width,
                             .max_length = max_length,
                             .numeric = mode == kNumericMode,
                             .markers = {}});
  edit.text = text;
  FitGivenText(edit);
  return edit.text;
}
