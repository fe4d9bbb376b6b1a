// SPDX-License-Identifier: MIT
#include "terminal/frame/screen_show.h"

#include <algorithm>
#include <cstdint>

#include "size_notice.h"

namespace {

// `screen` as a terminal that may keep F10 shows it: the line naming F10 names Ctrl+S too.
Screen WithCtrlSNamed(const Screen& screen, const F10Line& line) {
  const std::size_t start =
      static_cast<std::size_t>((line.row - 1) * kScreenColumns + line.column - 1);
  const auto holds = [&](std::string_view text) {
    return line.row >= 1 && line.row <= kScreenRows && line.column >= 1 &&
           start + text.size() <= static_cast<std::size_t>(line.row) * kScreenColumns &&
           std::equal(text.begin(), text.end(),
                      screen.cells.begin() + static_cast<std::ptrdiff_t>(start),
                      [](char byte, const Cell& cell) {
                        return static_cast<std::uint8_t>(byte) == cell.character;
                      });
  };
  if (line.usual.empty() || line.usual.size() != line.naming_ctrl_s.size() || !holds(line.usual)) {
    return screen;
  }
  Screen shown = screen;
  for (std::size_t at = 0; at < line.naming_ctrl_s.size(); ++at) {
    shown.cells[start + at].character = static_cast<std::uint8_t>(line.naming_ctrl_s[at]);
  }
  return shown;
}

}  // namespace

void ScreenShow::Relayout(GridSize size) {
  size_ = size;
  window_placed_ = false;
  notice_shown_ = false;
}

// Which part of the screen the terminal shows, and where. A window that moved shows other cells
// in every place, so the renderer draws them all again. False while the terminal is too small
// for the form.
bool ScreenShow::PlaceWindow() {
  const ScreenWindow window = WindowFor(kScreenSize, size_, FocusOf(latest_), window_);
  if (window != window_ || !window_placed_) renderer_.Forget(PlacementOf(window, size_));
  window_ = window;
  window_placed_ = true;
  return window.usable;
}

std::string_view ScreenShow::Draw(bool name_ctrl_s, Clock::time_point now) {
  latest_drawn_ = true;
  pacing_.Drawn();
  last_drawn_ = now;
  update_.clear();
  if (!PlaceWindow()) {
    if (notice_shown_) return {};
    renderer_.RenderNotice(WrapNotice(texts_.too_small(size_, kMinimumWindow), size_), update_);
    notice_shown_ = true;
    notice_on_screen_ = true;
  } else {
    // Apart, so that the screen is copied only where the help line changes.
    if (name_ctrl_s) {
      renderer_.RenderWithDrawnCursor(WithCtrlSNamed(latest_, texts_.help_line), update_);
    } else {
      renderer_.RenderWithDrawnCursor(latest_, update_);
    }
    notice_on_screen_ = false;
  }
  return update_;
}

bool ScreenShow::ShowingDue(Clock::time_point now) const {
  constexpr std::chrono::milliseconds kWhileReading{50};
  return now - last_drawn_ >= kWhileReading;
}
