// SPDX-License-Identifier: MIT
// The keys that control sequences name: cursor and function keys by their final byte, the
// VT220 numbers with xterm's modifiers and rxvt's endings, modifyOtherKeys and CSI u, the
// keypad in application mode.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "input/control_sequence.h"
#include "input/pc_keyboard.h"

struct FinalKey {
  std::uint8_t final;
  NamedKey key;
  KeyModifiers modifiers;
};

// The key a whole CSI sequence (Esc [ ...) names, if any; one with a private marker names none.
std::optional<PcKey> KeyOfCsi(const ControlSequence& sequence);
// The key a whole SS3 sequence (Esc O ...) names, if any.
std::optional<PcKey> KeyOfSs3(const ControlSequence& sequence);

// Up, Down, Right and Left by their final bytes A..D, which CSI and SS3 share.
std::span<const FinalKey> ArrowFinals();
