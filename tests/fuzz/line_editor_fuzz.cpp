// SPDX-License-Identifier: MIT
// libFuzzer target for the line editor: any geometry (fields off the screen, a window wider
// than the text's maximum, a maximum of 0 or 255), any text and any keys, with breaks and
// input/output errors arriving between keys. After every key the cursor stays within the text
// and the text within its maximum, and the field on the screen shows that text; the result is
// never longer than the maximum, and in numeric mode holds only digits, "-" and ".".
//
// Input: X, Y, W, M, flags (bit 0 numeric mode, bit 1 insert mode), the four markers, the
// text's length and its bytes, then two bytes per key: a kind and a code. Keys of kind 3 are
// pasted, one paste for each run of them.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>

#include "console/console.h"
#include "console/cp866_glyphs.h"
#include "console/io_error.h"
#include "console/pc_keys.h"
#include "doubles/headless_backend.h"
#include "fuzz_support.h"
#include "kit/kit_state.h"
#include "kit/line_editor.h"
#include "kit/screen_writer.h"

namespace {

using namespace pc_key;

// The extended keys after which an edit goes on.
constexpr std::array<std::uint8_t, 9> kEditingKeys = {kHome, kLeft,     kRight,     kEnd, kIns,
                                                      kDel,  kCtrlLeft, kCtrlRight, kAlt8};
// Those, and Alt+D that empties a numeric field, are the extended keys worth trying most often.
constexpr std::array<std::uint8_t, 10> kLikelyExtended = {
    kHome, kLeft, kRight, kEnd, kIns, kDel, kCtrlLeft, kCtrlRight, kAlt8, kAltD};

enum class Step : std::uint8_t {
  kOrdinary,
  kPasted,
  kExtended,
  kBreak,
  kTerminate,
  kHangup,
  kIoError
};

struct ScriptStep {
  Step step;
  std::uint8_t code;
};

struct Field {
  int column = 0;
  int row = 0;
  int width = 0;
  int max_length = 0;
  bool numeric = false;
  std::array<std::uint8_t, 4> markers{};  // left, right, left scroll, right scroll
  String255 text;
};

ScriptStep StepFrom(std::uint8_t kind, std::uint8_t code) {
  switch (kind % 8) {
    case 3:
      return {Step::kPasted, code};
    case 4:
    case 5:
      return {Step::kExtended, code};
    case 6:
      return {Step::kExtended, kLikelyExtended[code % kLikelyExtended.size()]};
    case 7: {
      constexpr std::array<Step, 4> kEvents = {Step::kBreak, Step::kTerminate, Step::kHangup,
                                               Step::kIoError};
      return {kEvents[code % kEvents.size()], 0};
    }
    default:
      return {Step::kOrdinary, code};
  }
}

// A write into the screen's last cell scrolls the screen up, as the PC's console does, so a
// right marker there moves the field away from its row.
bool FitsOnScreen(const Field& field, int width) {
  const int right = field.column + width + 1;
  const bool scrolls = right == kScreenColumns && field.row == kScreenRows;
  return field.column >= 1 && right <= kScreenColumns && field.row >= 1 &&
         field.row <= kScreenRows && !scrolls;
}

bool IsNumericCharacter(std::uint8_t character) {
  return (character >= '0' && character <= '9') || character == '-' || character == '.';
}

// What the field must look like while the editor waits: its markers by the scroll, the text's
// view in the window with blanks after it, all in the edit colours, and the cursor in its cell.
void CheckFieldOnScreen(const Field& field, const WaitingEdit& edit) {
  const Screen& screen = Console.screen;
  const int length = static_cast<int>(edit.text.size());
  const std::uint8_t attribute = Console.CurrentAttr;
  const int right = field.column + edit.width + 1;
  FUZZ_CHECK(screen.At(field.column, field.row).character ==
             field.markers[edit.scroll > 0 ? 2 : 0]);
  FUZZ_CHECK(screen.At(right, field.row).character ==
             field.markers[edit.width + edit.scroll < length ? 3 : 1]);
  for (int cell = 1; cell <= edit.width; ++cell) {
    const int position = edit.scroll + cell;
    const std::uint8_t expected = position <= length ? edit.text.At(position) : glyph::kBlank;
    FUZZ_CHECK(screen.At(field.column + cell, field.row).character == expected);
  }
  for (int column = field.column; column <= right; ++column) {
    FUZZ_CHECK(screen.At(column, field.row).attribute == attribute);
  }
  FUZZ_CHECK(screen.CursorColumn() == field.column + 1 + edit.window_pos);
  FUZZ_CHECK(screen.CursorRow() == field.row);
  FUZZ_CHECK(screen.CursorVisible());
}

void CheckWaitingEdit(const Field& field) {
  const auto edit = EditWaitingForKey();
  FUZZ_CHECK(edit.has_value());
  const int length = static_cast<int>(edit->text.size());
  FUZZ_CHECK(edit->width == std::min(field.width, field.max_length));
  FUZZ_CHECK(edit->max_length == std::max(field.width, field.max_length));
  FUZZ_CHECK(0 <= edit->text_pos && edit->text_pos <= length && length <= edit->max_length);
  FUZZ_CHECK(0 <= edit->window_pos && edit->window_pos <= edit->width);
  FUZZ_CHECK(edit->scroll >= 0 && edit->text_pos == edit->window_pos + edit->scroll);
  if (FitsOnScreen(field, edit->width)) CheckFieldOnScreen(field, *edit);
}

// Runs at every key wait: checks the edit, then hands the backend the script's next key, or
// nothing, so that the wait ends the run.
class Typist {
 public:
  Typist(const Field& field, HeadlessBackend& backend, std::deque<ScriptStep> script)
      : field_(field), backend_(backend), script_(std::move(script)) {}

  void AtWait() {
    CheckWaitingEdit(field_);
    while (!script_.empty()) {
      const ScriptStep next = script_.front();
      script_.pop_front();
      const bool paste_goes_on = last_ == Step::kPasted;
      last_ = next.step;
      switch (next.step) {
        case Step::kOrdinary:
          backend_.AddOrdinary(next.code);
          return;
        case Step::kPasted:
          backend_.AddOrdinary(next.code,
                               paste_goes_on ? KeySource::kPasted : KeySource::kPasteBegins);
          return;
        case Step::kExtended:
          backend_.AddExtended(next.code);
          return;
        case Step::kBreak:
          return backend_.AddEvent(InputEvent::kBreak);
        case Step::kTerminate:
          return backend_.AddEvent(InputEvent::kTerminate);
        case Step::kHangup:
          return backend_.AddEvent(InputEvent::kHangup);
        case Step::kIoError:
          // The error arrives with the key after it, as a failed write would leave it.
          if (IoError.pending == kNoIoError) SetIoError(kDiskWriteError);
          error_set_ = true;
          break;
      }
    }
  }

  Step Last() const { return last_; }
  bool ErrorSet() const { return error_set_; }

 private:
  const Field& field_;
  HeadlessBackend& backend_;
  std::deque<ScriptStep> script_;
  Step last_ = Step::kOrdinary;  // of the key or event handed over last
  bool error_set_ = false;
};

void CheckEnding(const Ending& ending, const Typist& typist) {
  switch (typist.Last()) {
    case Step::kBreak:
      FUZZ_CHECK(ending.exit_code == 255);
      return;
    case Step::kTerminate:
      FUZZ_CHECK(ending.exit_code == 143);
      return;
    case Step::kHangup:
      FUZZ_CHECK(ending.exit_code == 129);
      return;
    default:
      // Only a pending error ends an edit by itself.
      FUZZ_CHECK(typist.ErrorSet() && ending.exit_code == kDiskWriteError);
  }
}

void CheckResult(const Field& field, const String255& result, std::int16_t key,
                 std::uint8_t changed) {
  FUZZ_CHECK(static_cast<int>(result.size()) <= std::max(field.width, field.max_length));
  if (field.numeric) FUZZ_CHECK(std::all_of(result.begin(), result.end(), IsNumericCharacter));
  FUZZ_CHECK(changed == (result == field.text ? 0 : 1));
  FUZZ_CHECK(key >= 0 && key <= 255);
  const bool editing_key =
      std::find(kEditingKeys.begin(), kEditingKeys.end(), key) != kEditingKeys.end();
  if (Kit.OrdinaryKey != 0) {
    FUZZ_CHECK(key == kEnter || key == kEsc);
  } else {
    FUZZ_CHECK(key == kEnter || key == kEsc || !editing_key);
  }
  FUZZ_CHECK(!Console.screen.CursorVisible());
  FUZZ_CHECK(!EditWaitingForKey().has_value());
}

Field FieldFrom(Reader& input) {
  Field field;
  field.column = input.Byte();
  field.row = input.Byte();
  field.width = input.Byte();
  field.max_length = input.Byte();
  const std::uint8_t flags = input.Byte();
  field.numeric = (flags & 1) != 0;
  Kit.InsertMode = (flags & 2) != 0 ? 1 : 0;
  for (std::uint8_t& marker : field.markers) marker = input.Byte();
  const std::uint8_t length = input.Byte();
  for (int i = 0; i < length && !input.Empty(); ++i) field.text.Append(input.Byte());
  return field;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static std::optional<HeadlessBackend> backend;
  backend.emplace();
  ResetProgramState(*backend);
  InitScreenKit();
  Kit.ClockEnabled = 0;  // the clock would draw over fields placed in its corner

  Reader input({bytes, size});
  const Field field = FieldFrom(input);
  std::deque<ScriptStep> script;
  while (!input.Empty()) {
    const std::uint8_t kind = input.Byte();
    script.push_back(StepFrom(kind, input.Byte()));
  }
  Typist typist(field, *backend, std::move(script));
  backend->OnWait([&typist](auto) { typist.AtWait(); });

  String255 result;
  std::int16_t key = -1;
  std::uint8_t changed = 2;
  try {
    EditField(static_cast<std::uint8_t>(field.column), static_cast<std::uint8_t>(field.row),
              field.text, static_cast<std::uint8_t>(field.width),
              static_cast<std::uint8_t>(field.max_length), field.numeric ? kNumericMode : kTextMode,
              field.markers[0], field.markers[1], field.markers[2], field.markers[3], result, key,
              changed);
  } catch (const ProgramEnded& ended) {
    CheckEnding(ended.ending, typist);
    return 0;
  } catch (const ScriptExhausted&) {
    FUZZ_CHECK(!EditWaitingForKey().has_value());
    return 0;
  }
  CheckResult(field, result, key, changed);
  return 0;
}
