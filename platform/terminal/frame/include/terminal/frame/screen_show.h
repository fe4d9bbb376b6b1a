// SPDX-License-Identifier: MIT
// What the terminal is to show next: the newest screen, or in a window too small for the form
// the notice, as the bytes that bring the terminal there, when the pacing lets a frame go.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "console/screen.h"
#include "console/screen_window.h"
#include "terminal/frame/frame_pacing.h"
#include "terminal/frame/frame_renderer.h"
#include "terminal/frame/terminal_texts.h"

class ScreenShow {
 public:
  // The renderer is made in place: it holds a whole screen, too large to pass by value.
  ScreenShow(const TerminalCaps& caps, ColorDepth depth, const GlyphTable& glyphs,
             const TerminalTexts& texts)
      : renderer_(caps, depth, glyphs), texts_(texts) {}

  using Clock = FramePacing::Clock;

  // The repeat probe's question went out at `now` (when `asked`).
  void StartPacing(bool asked, Clock::time_point now) { pacing_.Start(asked, now); }
  // The repeat probe's answer (a position report): the renderer repeats only where it proves it.
  void RepeatAnswered(const TerminalAnswer& report) {
    renderer_.UseRepeat(pacing_.RepeatAnswered(report));
  }
  // How the cursor is shown, as the terminal has said so far.
  void UseCursorLook(const CursorLook& look, const TerminalNeeds& needs) {
    renderer_.UseCursorLook(look, needs);
  }
  void Resized(Clock::time_point now) { pacing_.Resized(now); }
  // How long until a frame held back may go; none when nothing is held.
  std::optional<std::chrono::milliseconds> TimeToRelease(Clock::time_point now) const {
    return pacing_.TimeToRelease(now);
  }
  // Nothing is held any more: the program is leaving, and its last screen goes out now.
  void Release() { pacing_.Release(); }
  const GlyphTable& Glyphs() const { return renderer_.Glyphs(); }

  // The terminal, now `size`, may show anything (a resize, a resume): all is drawn again.
  void Relayout(GridSize size);
  // The newest screen; it goes out at the next Draw.
  void Offer(const Screen& screen) {
    latest_ = screen;
    latest_drawn_ = false;
  }
  // What is shown is drawn again at the next Draw: the way it is shown has changed.
  void Redraw() { latest_drawn_ = false; }
  bool Due() const { return !latest_drawn_; }
  bool HeldAt(Clock::time_point now) const {
    return pacing_.HeldBy(now) != FramePacing::Hold::kNone;
  }
  // The bytes that show the newest screen at `now`, the help line naming Ctrl+S where
  // `name_ctrl_s`; empty when the terminal shows it already.
  std::string_view Draw(bool name_ctrl_s, Clock::time_point now);
  // Whether a key typed now is typed seeing the form: not while the notice stands in for it.
  bool FormSeen() const { return !notice_on_screen_ && WindowUsable(size_); }
  // Often enough for a paste to be seen filling the fields, and for the clock to tick meanwhile.
  bool ShowingDue(Clock::time_point now) const;

 private:
  bool PlaceWindow();

  FrameRenderer renderer_;
  TerminalTexts texts_;
  FramePacing pacing_;
  GridSize size_;
  ScreenWindow window_;
  bool window_placed_ = false;     // the renderer knows window_ for the present size
  bool notice_shown_ = false;      // drawn for the present size
  bool notice_on_screen_ = false;  // since the notice was drawn, the form has not been
  Screen latest_{};
  bool latest_drawn_ = true;
  std::string update_;  // one update's bytes, kept to spare an allocation per frame
  Clock::time_point last_drawn_{};
};
