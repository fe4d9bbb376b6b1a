// SPDX-License-Identifier: MIT
// The terminal's answers to the questions the program asks it, read from its input so that
// they are never typed: which answer a control sequence or terminal string is, and what it says.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>

#include "input/control_sequence.h"

enum class AnswerKind : std::uint8_t {
  kDeviceAttributes,  // primary device attributes (ESC [ ? ... c): every VT100-like terminal
                      // answers, so asked last it says that no other answer will come
  kCursorStyle,       // DECRQSS for the cursor style: values[0] is its DECSCUSR number
  kCursorBlinking,    // DECRQM for mode 12: values[0] is 1 set, 2 reset, 3 or 4 for good
  kCursorColor,       // OSC 12: values are red, green and blue, 0..65535
  kCursorPosition,    // CPR: values[0] is the row and values[1] the column, from 1
  kTerminalKind,      // secondary device attributes (ESC [ > ... c): values are its first three
                      // numbers, the kind of terminal, its version and a third
  kTerminalVersion,   // XTVERSION (DCS > | text ST): name holds the text's start
  kKeyboardFlags,     // the keyboard protocol's flags (ESC [ ? flags u): values[0] holds them
  kMetaSendsEscape,   // DECRQM for xterm's mode 1036, Meta as an Esc prefix: values[0] as for
                      // the blinking
  kAltSendsEscape,    // DECRQM for xterm's mode 1039, Alt as an Esc prefix: the same
};

struct TerminalAnswer {
  AnswerKind kind = AnswerKind::kDeviceAttributes;
  std::array<std::uint16_t, 3> values{};
  std::array<char, 16> name{};  // with kTerminalVersion: its first characters, the rest zero
  friend constexpr bool operator==(const TerminalAnswer&, const TerminalAnswer&) = default;
};

// The answers the program waits for: only these are read as answers.
class AnswerKinds {
 public:
  constexpr AnswerKinds() = default;
  constexpr AnswerKinds(std::initializer_list<AnswerKind> kinds) {
    for (const AnswerKind kind : kinds) Add(kind);
  }
  constexpr void Add(AnswerKind kind) { bits_ |= Bit(kind); }
  constexpr void Remove(AnswerKind kind) { bits_ &= static_cast<std::uint16_t>(~Bit(kind)); }
  constexpr bool Has(AnswerKind kind) const { return (bits_ & Bit(kind)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  friend constexpr bool operator==(AnswerKinds, AnswerKinds) = default;

 private:
  static constexpr std::uint16_t Bit(AnswerKind kind) {
    return static_cast<std::uint16_t>(1u << static_cast<unsigned>(kind));
  }
  std::uint16_t bits_ = 0;
};

// `sequence` is one whole CSI sequence: the answer it is, if any. A position report on the first
// row is none: it is what xterm sends for a modified F3 (Esc [ 1 ; 3 R is Alt+F3).
std::optional<TerminalAnswer> ControlSequenceAnswer(const ControlSequence& sequence);
// `text` is one whole terminal string without its introducer and terminator (for OSC 12 ; rgb:
// ... that is "12;rgb:..."), introduced by `introducer` (']' OSC, 'P' DCS): the answer, if any.
std::optional<TerminalAnswer> TerminalStringAnswer(std::uint8_t introducer,
                                                   std::span<const std::uint8_t> text);

// The questions, written by the program at start: the cursor's style, its blinking, its colour,
// The questions, written by the program at start: the cursor's style, its blinking, its colour,
// how Alt is sent, which terminal it is, whether it has the keyboard protocol that reports every
// key apart, and the device attributes that come last.
inline constexpr const char* kCursorStyleQuestion = "\x1bP$q q\x1b\\";
inline constexpr const char* kCursorBlinkingQuestion = "\x1b[?12$p";
inline constexpr const char* kMetaSendsEscapeQuestion = "\x1b[?1036$p";
inline constexpr const char* kAltSendsEscapeQuestion = "\x1b[?1039$p";
inline constexpr const char* kCursorColorQuestion = "\x1b]12;?\x1b\\";
inline constexpr const char* kTerminalKindQuestion = "\x1b[>c";
inline constexpr const char* kTerminalVersionQuestion = "\x1b[>0q";
inline constexpr const char* kKeyboardFlagsQuestion = "\x1b[?u";
inline constexpr const char* kDeviceAttributesQuestion = "\x1b[c";
