// SPDX-License-Identifier: MIT
#include "platform/input/terminal_answers.h"

#include <string_view>

namespace {

using Bytes = std::span<const std::uint8_t>;

// The view shares the caller's bytes, so it is good only as long as they are.
std::string_view AsText(Bytes bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

// A decimal number of up to five digits from the start of `text`, which it leaves after it.
std::optional<unsigned> TakeNumber(std::string_view& text) {
  unsigned number = 0;
  std::size_t digits = 0;
  while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
    // A sixth digit refuses the number and leaves `text` as it was; 99999 is the largest value
    // returned.
    if (digits == 5) return std::nullopt;
    number = number * 10 + static_cast<unsigned>(text[digits] - '0');
    ++digits;
  }
  if (digits == 0) return std::nullopt;
  text.remove_prefix(digits);
  return number;
}

bool TakePrefix(std::string_view& text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return false;
  text.remove_prefix(prefix.size());
  return true;
}

// ESC [ ? 12 ; Pm $ y
std::optional<TerminalAnswer> BlinkingAnswer(std::string_view body) {
  const auto mode = TakeNumber(body);
  // An empty optional never equals 12, so a missing number is refused here too.
  if (mode != 12u || !TakePrefix(body, ";")) return std::nullopt;
  const auto setting = TakeNumber(body);
  // The rest must be exactly "$y": "12;2$y" gives 2, while any byte after it refuses the answer.
  if (!setting || *setting > 4 || body != "$y") return std::nullopt;
  return TerminalAnswer{.kind = AnswerKind::kCursorBlinking,
                        .values = {static_cast<std::uint16_t>(*setting), 0, 0}};
}

// One colour component of 1 to 4 hexadecimal digits, scaled to 16 bits.
std::optional<std::uint16_t> TakeComponent(std::string_view& text) {
  unsigned value = 0;
  std::size_t digits = 0;
  // The loop takes up to five digits so that a fifth is seen and refused below, not left in
  // `text`.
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
  // Dividing by the largest value of that many digits maps full intensity to 65535 at each width:
  // "f" gives 15 * 65535 / 15 = 65535, and "80" gives 128 * 65535 / 255 = 32896. The largest
  // product, 65535 * 65535, still fits 32 unsigned bits.
  return static_cast<std::uint16_t>(value * 0xFFFFu / largest);
}

// 12 ; rgb: R / G / B
std::optional<TerminalAnswer> ColorAnswer(std::string_view text) {
  if (!TakePrefix(text, "12;rgb:")) return std::nullopt;
  TerminalAnswer answer{.kind = AnswerKind::kCursorColor};
  for (std::size_t component = 0; component < answer.values.size(); ++component) {
    if (component > 0 && !TakePrefix(text, "/")) return std::nullopt;
    const auto value = TakeComponent(text);
    if (!value) return std::nullopt;
    answer.values[component] = *value;
  }
  // Exactly three components are taken; a fourth, or any other trailing text, refuses the whole
  // answer.
  if (!text.empty()) return std::nullopt;
  return answer;
}

// 1 $ r Ps SP q: a style the terminal knows (0 $ r is a question it does not).
std::optional<TerminalAnswer> StyleAnswer(std::string_view text) {
  if (!TakePrefix(text, "1$r")) return std::nullopt;
  // A missing number counts as style 0. One of six digits or more also gives 0 here, but its
  // digits stay in `text` and fail the " q" comparison below.
  const unsigned style = TakeNumber(text).value_or(0);
  if (style > 6 || text != " q") return std::nullopt;
  return TerminalAnswer{.kind = AnswerKind::kCursorStyle,
                        .values = {static_cast<std::uint16_t>(style), 0, 0}};
}

}  // namespace

std::optional<TerminalAnswer> ControlSequenceAnswer(Bytes sequence) {
  std::string_view text = AsText(sequence);
  // The emptiness check must come before text.back(), which needs at least one character.
  if (!TakePrefix(text, "\x1b[?") || text.empty()) return std::nullopt;
  if (text.back() == 'c') {
    const std::string_view parameters = text.substr(0, text.size() - 1);
    // Only digits and semicolons may stand before the final c; none at all is accepted too. The
    // numbers are not kept, so `values` stays zero.
    if (parameters.find_first_not_of("0123456789;") != std::string_view::npos) return std::nullopt;
    return TerminalAnswer{.kind = AnswerKind::kDeviceAttributes};
  }
  return BlinkingAnswer(text);
}

// The introducer picks the one parser that may read the text; a string with another introducer is
// no answer.
std::optional<TerminalAnswer> TerminalStringAnswer(std::uint8_t introducer, Bytes text) {
  if (introducer == ']') return ColorAnswer(AsText(text));
  if (introducer == 'P') return StyleAnswer(AsText(text));
  return std::nullopt;
}
