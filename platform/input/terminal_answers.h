// SPDX-License-Identifier: MIT
// The terminal's answers to the questions the program asks it, read from its input so that
// they are never typed: which answer a control sequence or terminal string is, and what it says.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

enum class AnswerKind : std::uint8_t {
  kDeviceAttributes,  // primary device attributes (ESC [ ? ... c): every VT100-like terminal
                      // answers, so asked last it says that no other answer will come
  kCursorStyle,       // DECRQSS for the cursor style: values[0] is its DECSCUSR number
  kCursorBlinking,    // DECRQM for mode 12: values[0] is 1 set, 2 reset, 3 or 4 for good
  kCursorColor,       // OSC 12: values are red, green and blue, 0..65535
};

struct TerminalAnswer {
  AnswerKind kind = AnswerKind::kDeviceAttributes;
  std::array<std::uint16_t, 3> values{};
  friend constexpr bool operator==(const TerminalAnswer&, const TerminalAnswer&) = default;
};

// `sequence` is one whole control sequence (ESC [ ... final): the answer it is, if any.
std::optional<TerminalAnswer> ControlSequenceAnswer(std::span<const std::uint8_t> sequence);
// `text` is one whole terminal string without its introducer and terminator (for OSC 12 ; rgb:
// ... that is "12;rgb:..."), introduced by `introducer` (']' OSC, 'P' DCS): the answer, if any.
std::optional<TerminalAnswer> TerminalStringAnswer(std::uint8_t introducer,
                                                   std::span<const std::uint8_t> text);

// The questions, written by the program at start: the cursor's style, its blinking, its colour,
// and the device attributes that come last.
inline constexpr const char* kCursorStyleQuestion = "\x1bP$q q\x1b\\";
inline constexpr const char* kCursorBlinkingQuestion = "\x1b[?12$p";
inline constexpr const char* kCursorColorQuestion = "\x1b]12;?\x1b\\";
inline constexpr const char* kDeviceAttributesQuestion = "\x1b[c";
