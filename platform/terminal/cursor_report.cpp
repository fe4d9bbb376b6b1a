// SPDX-License-Identifier: MIT
#include "platform/terminal/cursor_report.h"

#include <cstdio>

#include "platform/terminal/terminfo_params.h"

namespace {

constexpr int kBlinkingSet = 1;
constexpr int kBlinkingReset = 2;

// OSC 12 as xterm's own answer spells it, ended by ST.
std::string ColorSetting(unsigned red, unsigned green, unsigned blue) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "\x1b]12;rgb:%04x/%04x/%04x\x1b\\", red, green, blue);
  return text.data();
}

// A blinking block is style 1 and style 0 alike, and a terminal with a default style of its own
// (kitty) answers 1 for it: 0 gives back the one it had.
std::string StyleGiveBack(const TerminalCaps& caps, const CursorReport& report) {
  constexpr int kBlinkingBlock = 1;
  if (report.style) {
    return "\x1b[" + std::to_string(*report.style == kBlinkingBlock ? 0 : *report.style) + " q";
  }
  return caps.cursor_style_reset;
}

std::string BlinkingGiveBack(const CursorReport& report) {
  if (report.blinking == kBlinkingSet) return "\x1b[?12h";
  if (report.blinking == kBlinkingReset) return "\x1b[?12l";
  return {};
}

// The entry's reset first: a terminal whose own cursor takes each cell's colours (alacritty)
// answers some colour for it, which set again would stay fixed.
std::string ColorGiveBack(const TerminalCaps& caps, const CursorReport& report) {
  if (!report.color) return {};
  if (!caps.cursor_color_reset.empty()) return caps.cursor_color_reset;
  const auto& [red, green, blue] = *report.color;
  return ColorSetting(red, green, blue);
}

}  // namespace

bool CursorReport::Take(const TerminalAnswer& answer) {
  switch (answer.kind) {
    case AnswerKind::kDeviceAttributes:
      complete = true;
      return true;
    case AnswerKind::kCursorStyle:
      style = answer.values[0];
      return true;
    case AnswerKind::kCursorBlinking:
      blinking = answer.values[0];
      return true;
    case AnswerKind::kCursorColor:
      color = answer.values;
      return true;
    case AnswerKind::kCursorPosition:
    case AnswerKind::kTerminalKind:
    case AnswerKind::kTerminalVersion:
      break;
  }
  return false;
}

std::string StartQuestions(const TerminalCaps& caps) {
  if (!caps.vt100_like) return {};
  return std::string(kCursorStyleQuestion) + kCursorBlinkingQuestion + kCursorColorQuestion +
         kTerminalKindQuestion + kTerminalVersionQuestion + kDeviceAttributesQuestion;
}

std::string CursorStyleSequence(const TerminalCaps& caps, const CursorReport& report, int style) {
  const bool takes_it = !caps.cursor_style.empty() || report.style.has_value();
  const bool way_back = report.style.has_value() || !caps.cursor_style_reset.empty();
  if (!takes_it || !way_back) return {};
  if (caps.cursor_style.empty()) return "\x1b[" + std::to_string(style) + " q";
  return ExpandCapability(caps.cursor_style, {style});
}

std::string CursorColorSequence(const CursorReport& report, std::uint32_t rgb) {
  if (!report.color) return {};
  // Eight bits to sixteen: 0xAA is 0xAAAA.
  const auto wide = [rgb](int shift) { return ((rgb >> shift) & 0xFFu) * 0x101u; };
  return ColorSetting(wide(16), wide(8), wide(0));
}

std::string CursorGiveBack(const TerminalCaps& caps, const CursorReport& report) {
  return StyleGiveBack(caps, report) + BlinkingGiveBack(report) + ColorGiveBack(caps, report);
}
