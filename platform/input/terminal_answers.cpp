// SPDX-License-Identifier: MIT
#include "input/terminal_answers.h"

#include <algorithm>
#include <string_view>

namespace {

using Bytes = std::span<const std::uint8_t>;

// The view shares the caller's bytes, so it is good only as long as they are.
std::string_view AsText(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

std::uint16_t Value(unsigned number) {
  return static_cast<std::uint16_t>(std::min<unsigned>(number, UINT16_MAX));
}

// The control function at the front of `text`, which it leaves after it.
std::optional<ControlSequence> ConsumeSequence(Bytes& text) {
  const SequenceFrame frame = FrameSequence(text, {});
  if (frame.framing != Framing::kComplete) return std::nullopt;
  const ControlSequence sequence = ParseSequence(text.first(frame.size));
  text = text.subspan(frame.size);
  return sequence;
}

bool ConsumePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// ESC [ ? mode ; Pm $ y, for the modes asked of
std::optional<TerminalAnswer> ModeAnswer(const ControlSequence& sequence) {
  if (sequence.count != 2 || sequence[1] > 4) return std::nullopt;
  AnswerKind kind{};
  switch (sequence[0]) {
    case 12:
      kind = AnswerKind::kCursorBlinking;
      break;
    case 1036:
      kind = AnswerKind::kMetaSendsEscape;
      break;
    case 1039:
      kind = AnswerKind::kAltSendsEscape;
      break;
    default:
      return std::nullopt;
  }
  return TerminalAnswer{.kind = kind, .values = {Value(sequence[1]), 0, 0}};
}

// ESC [ row ; column R, below the first row
std::optional<TerminalAnswer> PositionAnswer(const ControlSequence& sequence) {
  if (sequence.count != 2 || sequence[0] <= 1 || sequence[1] == 0) return std::nullopt;
  return TerminalAnswer{.kind = AnswerKind::kCursorPosition,
                        .values = {Value(sequence[0]), Value(sequence[1]), 0}};
}

// One colour component of 1 to 4 hexadecimal digits, scaled to 16 bits.
std::optional<std::uint16_t> ConsumeComponent(std::string_view& text) {
  unsigned value = 0;
  std::size_t digits = 0;
  for (; digits < text.size() && digits < 5; ++digits) {
    const char digit = text[digits];
    const int nibble = digit >= '0' && digit <= '9'   ? digit - '0'
                       : digit >= 'a' && digit <= 'f' ? digit - 'a' + 10
                       : digit >= 'A' && digit <= 'F' ? digit - 'A' + 10
                                                      : -1;
    if (nibble < 0) break;
    value = value * 16 + static_cast<unsigned>(nibble);
  }
  if (digits == 0 || digits > 4) return std::nullopt;
  text.remove_prefix(digits);
  const unsigned largest = (1u << (4 * digits)) - 1;
  return static_cast<std::uint16_t>(value * 0xFFFFu / largest);
}

// 12 ; rgb: R / G / B
std::optional<TerminalAnswer> ColorAnswer(std::string_view text) {
  if (!ConsumePrefix(text, "12;rgb:")) return std::nullopt;
  TerminalAnswer answer{.kind = AnswerKind::kCursorColor};
  for (std::size_t component = 0; component < answer.values.size(); ++component) {
    if (component > 0 && !ConsumePrefix(text, "/")) return std::nullopt;
    const auto value = ConsumeComponent(text);
    if (!value) return std::nullopt;
    answer.values[component] = *value;
  }
  if (!text.empty()) return std::nullopt;
  return answer;
}

// 1 $ r Ps SP q: DECRQSS's "valid" and the setting as a DECSCUSR of a style the terminal knows
// (0 $ r is a question it does not).
std::optional<TerminalAnswer> StyleAnswer(Bytes text) {
  const auto valid = ConsumeSequence(text);
  if (!valid || valid->count != 1 || (*valid)[0] != 1 || !valid->Is(0, '$', 'r')) {
    return std::nullopt;
  }
  const auto setting = ConsumeSequence(text);
  if (!setting || !text.empty() || setting->count > 1 || (*setting)[0] > 6 ||
      !setting->Is(0, ' ', 'q')) {
    return std::nullopt;
  }
  return TerminalAnswer{.kind = AnswerKind::kCursorStyle, .values = {Value((*setting)[0]), 0, 0}};
}

// ESC [ > Pp ; Pv ; Pc c: up to three numbers are kept, any more are read over.
std::optional<TerminalAnswer> KindAnswer(const ControlSequence& sequence) {
  TerminalAnswer answer{.kind = AnswerKind::kTerminalKind};
  for (std::size_t place = 0; place < answer.values.size(); ++place) {
    answer.values[place] = Value(sequence[place]);
  }
  return answer;
}

// > | text: the name and version the terminal gives itself.
std::optional<TerminalAnswer> VersionAnswer(std::string_view text) {
  if (!ConsumePrefix(text, ">|")) return std::nullopt;
  TerminalAnswer answer{.kind = AnswerKind::kTerminalVersion};
  text.copy(answer.name.data(), std::min(text.size(), answer.name.size()));
  return answer;
}

}  // namespace

std::optional<TerminalAnswer> ControlSequenceAnswer(const ControlSequence& sequence) {
  if (sequence.Is('?', 0, 'c')) return TerminalAnswer{.kind = AnswerKind::kDeviceAttributes};
  if (sequence.Is('?', '$', 'y')) return ModeAnswer(sequence);
  if (sequence.Is(0, 0, 'R')) return PositionAnswer(sequence);
  if (sequence.Is('>', 0, 'c')) return KindAnswer(sequence);
  if (sequence.Is('?', 0, 'u') && sequence.count <= 1) {
    return TerminalAnswer{.kind = AnswerKind::kKeyboardFlags, .values = {Value(sequence[0]), 0, 0}};
  }
  return std::nullopt;
}

std::optional<TerminalAnswer> TerminalStringAnswer(std::uint8_t introducer, Bytes text) {
  if (introducer == ']') return ColorAnswer(AsText(text));
  if (introducer == 'P') {
    if (auto version = VersionAnswer(AsText(text))) return version;
    return StyleAnswer(text);
  }
  return std::nullopt;
}
