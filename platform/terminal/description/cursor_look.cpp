// SPDX-License-Identifier: MIT
#include "terminal/description/cursor_look.h"

#include <cstdio>

#include "terminal/description/terminfo_params.h"

namespace {

constexpr int kBlinkingSet = 1;
constexpr int kBlinkingReset = 2;

// OSC 12 as xterm's own answer spells it, ended by ST.
std::string ColorSetting(unsigned red, unsigned green, unsigned blue) {
  std::array<char, 32> text{};
  std::snprintf(text.data(), text.size(), "\x1b]12;rgb:%04x/%04x/%04x\x1b\\", red, green, blue);
  return text.data();
}

// DECSCUSR, for a terminal whose entry has no Ss of its own.
std::string StyleSetting(int style) { return "\x1b[" + std::to_string(style) + " q"; }

// A blinking block is style 1 and style 0 alike, and a terminal with a default style of its own
// (kitty) answers 1 for it: 0 gives back the one it had.
std::string StyleGiveBack(const TerminalCaps& caps, const CursorLook& look) {
  constexpr int kBlinkingBlock = 1;
  if (look.style) {
    return StyleSetting(*look.style == kBlinkingBlock ? 0 : *look.style);
  }
  return caps.cursor_style_reset;
}

std::string BlinkingGiveBack(const CursorLook& look) {
  if (look.blinking == kBlinkingSet) return "\x1b[?12h";
  if (look.blinking == kBlinkingReset) return "\x1b[?12l";
  return {};
}

// The entry's reset first: a terminal whose own cursor takes each cell's colours (alacritty)
// answers some colour for it, which set again would stay fixed.
std::string ColorGiveBack(const TerminalCaps& caps, const CursorLook& look) {
  if (!look.color) return {};
  if (!caps.cursor_color_reset.empty()) return caps.cursor_color_reset;
  const auto& [red, green, blue] = *look.color;
  return ColorSetting(red, green, blue);
}

}  // namespace

bool CursorLook::Apply(const TerminalAnswer& answer) {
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
    case AnswerKind::kKeyboardFlags:
    case AnswerKind::kMetaSendsEscape:
    case AnswerKind::kAltSendsEscape:
      break;
  }
  return false;
}

std::string StartQuestions(const TerminalCaps& caps) {
  if (!caps.vt100_like) return {};
  return std::string(kCursorStyleQuestion) + kCursorBlinkingQuestion + kCursorColorQuestion +
         kMetaSendsEscapeQuestion + kAltSendsEscapeQuestion + kTerminalKindQuestion +
         kTerminalVersionQuestion + kKeyboardFlagsQuestion + kDeviceAttributesQuestion;
}

std::string CursorStyleSequence(const TerminalCaps& caps, const CursorLook& look, int style) {
  const bool takes_it = !caps.cursor_style.empty() || look.style.has_value();
  const bool way_back = look.style.has_value() || !caps.cursor_style_reset.empty();
  if (!takes_it || !way_back) return {};
  if (caps.cursor_style.empty()) return StyleSetting(style);
  return ExpandCapability(caps.cursor_style, {style});
}

std::string CursorColorSequence(const CursorLook& look, std::uint32_t rgb) {
  if (!look.color) return {};
  // Eight bits to sixteen: 0xAA is 0xAAAA.
  const auto wide = [rgb](int shift) { return ((rgb >> shift) & 0xFFu) * 0x101u; };
  return ColorSetting(wide(16), wide(8), wide(0));
}

std::string CursorGiveBack(const TerminalCaps& caps, const CursorLook& look) {
  return StyleGiveBack(caps, look) + BlinkingGiveBack(look) + ColorGiveBack(caps, look);
}
