// SPDX-License-Identifier: MIT
#include "terminal/frame/repeat_probe.h"

#include "console/cp866_glyphs.h"
#include "terminal/description/terminfo_params.h"

namespace {

// The glyph and one more: a terminal that repeats it right leaves its cursor in column 3. One
// that ignores REP stops short; one that repeats only ASCII right goes elsewhere.
constexpr int kRepeats = 1;
constexpr int kRow = 2;

}  // namespace

std::string RepeatQuestion(const TerminalCaps& caps, const GlyphTable& glyphs) {
  if (caps.cursor_query.empty() || caps.cup.empty()) return {};
  return ExpandCapability(caps.cup, {kRow - 1, 0}) + std::string(glyphs[glyph::kDoubleHorizontal]) +
         RepeatSequence(kRepeats) + caps.cursor_query;
}

void RepeatProbe::Start(bool asked, Clock::time_point now) {
  answer_due_ = asked;
  asked_ = now;
}

std::optional<std::chrono::milliseconds> RepeatProbe::TimeToGiveUp(Clock::time_point now) const {
  if (!Waiting(now)) return std::nullopt;
  return std::chrono::ceil<std::chrono::milliseconds>(asked_ + kPatience - now);
}

bool RepeatProbe::Answered(const TerminalAnswer& report) {
  answer_due_ = false;
  return report.values[0] == kRow && report.values[1] == 2 + kRepeats;
}
