// SPDX-License-Identifier: MIT
// libFuzzer target for the window onto the screen: any series of terminal sizes, cursors and
// fields must give a window inside the screen and the terminal that shows the cursor, and the
// field wherever it fits with the cursor, and that moves from the previous window only when
// that one no longer shows them.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "console/screen_window.h"
#include "fuzz_support.h"

namespace {

// Draws small numbers from the fuzzer's bytes; zero once they run out.
class Draws {
 public:
  explicit Draws(std::span<const std::uint8_t> data) : data_(data) {}
  bool Empty() const { return data_.empty(); }
  int Next(int limit) {
    if (data_.empty()) return 0;
    const int value = data_.front() % limit;
    data_ = data_.subspan(1);
    return value;
  }

 private:
  std::span<const std::uint8_t> data_;
};

struct Step {
  GridSize terminal;
  WindowFocus focus;
};

Step NextStep(Draws& bytes) {
  Step step;
  step.terminal = {bytes.Next(121), bytes.Next(41)};
  step.focus.cursor_column = 1 + bytes.Next(kScreenColumns);
  step.focus.cursor_row = 1 + bytes.Next(kScreenRows);
  step.focus.cursor_visible = bytes.Next(4) != 0;
  if (bytes.Next(4) != 0) {
    FieldExtent& field = step.focus.field;
    field.column = 1 + bytes.Next(kScreenColumns);
    field.row = 1 + bytes.Next(kScreenRows);
    field.width = 1 + bytes.Next(kScreenColumns - field.column + 1);
  }
  return step;
}

// What one axis must show: the cursor, with the field when both fit.
struct Span {
  int first;
  int last;
};

Span Needed(int cursor, int field_first, int field_last, bool has_field, int terminal) {
  if (!has_field) return {cursor, cursor};
  const Span joined = {std::min(cursor, field_first), std::max(cursor, field_last)};
  return joined.last - joined.first + 1 <= terminal ? joined : Span{cursor, cursor};
}

// One axis: inside the screen and the terminal, centred when the terminal is larger, and
// otherwise showing what is needed from the previous origin if it can, or else from the
// nearest origin that does.
void CheckAxis(int screen, int terminal, int origin, int shown, int offset, int previous_origin,
               bool cursor_visible, const Span& needed) {
  FUZZ_CHECK(shown == std::min(screen, terminal));
  FUZZ_CHECK(origin >= 1 && origin + shown - 1 <= screen);
  FUZZ_CHECK(offset >= 0 && offset + shown <= terminal);
  if (terminal >= screen) {
    FUZZ_CHECK(origin == 1 && offset == (terminal - screen) / 2);
    return;
  }
  FUZZ_CHECK(offset == 0);
  if (!cursor_visible) {
    FUZZ_CHECK(origin == 1);
    return;
  }
  FUZZ_CHECK(needed.first >= origin && needed.last <= origin + shown - 1);
  const int kept = std::clamp(previous_origin, 1, screen - terminal + 1);
  if (needed.first >= kept && needed.last <= kept + shown - 1) {
    FUZZ_CHECK(origin == kept);
  } else {
    FUZZ_CHECK(origin == needed.first || origin + shown - 1 == needed.last);
  }
}

void CheckStep(const Step& step, const ScreenWindow& previous, const ScreenWindow& window) {
  const WindowFocus& focus = step.focus;
  if (!WindowUsable(step.terminal)) {
    FUZZ_CHECK(!window.usable && !window.Shows(focus.cursor_column, focus.cursor_row));
    return;
  }
  FUZZ_CHECK(window.usable);
  const FieldExtent& field = focus.field;
  const bool has_field = field.width > 0;
  CheckAxis(kScreenColumns, step.terminal.columns, window.origin_column, window.columns,
            window.left, previous.origin_column, focus.cursor_visible,
            Needed(focus.cursor_column, field.column, field.column + field.width - 1, has_field,
                   step.terminal.columns));
  CheckAxis(kScreenRows, step.terminal.rows, window.origin_row, window.rows, window.top,
            previous.origin_row, focus.cursor_visible,
            Needed(focus.cursor_row, field.row, field.row, has_field, step.terminal.rows));
  if (focus.cursor_visible) FUZZ_CHECK(window.Shows(focus.cursor_column, focus.cursor_row));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Draws bytes(std::span(data, size));
  ScreenWindow window;
  while (!bytes.Empty()) {
    const Step step = NextStep(bytes);
    const ScreenWindow next = WindowFor(kScreenSize, step.terminal, step.focus, window);
    CheckStep(step, window, next);
    // The same inputs again change nothing: the window is at rest once it shows what it must.
    FUZZ_CHECK(WindowFor(kScreenSize, step.terminal, step.focus, next) == next);
    window = next;
  }
  return 0;
}
