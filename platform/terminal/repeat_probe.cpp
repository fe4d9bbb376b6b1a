// SPDX-License-Identifier: MIT
#include "platform/terminal/repeat_probe.h"

#include "platform/console/cp866_glyphs.h"
#include "platform/terminal/frame_renderer.h"
#include "platform/terminal/terminfo_params.h"

namespace {

// The glyph and two more: a terminal that repeats it right leaves its cursor in column 4. One that
// ignores REP stops short; one that repeats only ASCII right goes elsewhere.
constexpr int kRepeats = 2;

}  // namespace

std::string RepeatProbe::Start(const TerminalCaps& caps, const GlyphTable& glyphs,
                               Clock::time_point now) {
  if (caps.cursor_query.empty() || caps.cup.empty()) return {};
  waiting_ = true;
  deadline_ = now + kPatience;
  return ExpandCapability(caps.cup, {0, 0}) + glyphs[glyph::kDoubleHorizontal] +
         RepeatSequence(kRepeats) + caps.cursor_query;
}

std::optional<std::chrono::milliseconds> RepeatProbe::TimeToGiveUp(Clock::time_point now) const {
  if (!Waiting(now)) return std::nullopt;
  return std::chrono::ceil<std::chrono::milliseconds>(deadline_ - now);
}

bool RepeatProbe::Answered(const CursorPosition& report) {
  waiting_ = false;
  return report == CursorPosition{.row = 1, .column = 2 + kRepeats};
}
