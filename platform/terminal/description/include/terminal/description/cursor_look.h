// SPDX-License-Identifier: MIT
// What the terminal says of its cursor when asked at start, and the cursor's sequences that
// follow from it: the shape and colour are changed only where the way back is known.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "input/terminal_answers.h"
#include "terminal/description/terminal_caps.h"

struct CursorLook {
  std::optional<int> style{};     // the DECSCUSR style it had (0 default, 1..6)
  std::optional<int> blinking{};  // its mode 12: 1 set, 2 reset, 3 or 4 for good, 0 not known
  std::optional<std::array<std::uint16_t, 3>> color{};  // red, green, blue
  bool complete = false;  // the device attributes came: no other answer will
  // Notes what `answer` says; false when it says nothing of the cursor.
  bool Apply(const TerminalAnswer& answer);
};

// The questions asked at start (the cursor's look, how Alt is sent, which terminal it is), the
// device attributes last; none for a terminal not like a VT100, which might show them.
std::string StartQuestions(const TerminalCaps& caps);

// The cursor in `style` (2 block, 4 underline): where the terminal takes DECSCUSR (its entry's
// Ss, or its answer to the question of its style) and the way back is known (that answer, or
// Se). Empty otherwise.
std::string CursorStyleSequence(const TerminalCaps& caps, const CursorLook& look, int style);

// The cursor's colour as red, green and blue, where the terminal said which it had; empty
// otherwise.
std::string CursorColorSequence(const CursorLook& look, std::uint32_t rgb);

// The cursor's shape, blinking and colour as the terminal had them, so far as it said or its
// entry knows: what leaving writes after cnorm, which may itself change the blinking.
std::string CursorGiveBack(const TerminalCaps& caps, const CursorLook& look);
