// SPDX-License-Identifier: MIT
// The kit's settings: colour table, active scheme, clock place and colours, insert mode, the
// kind of the last key, the keys the key wait hands on as others, and the edit that waits.
#pragma once

#include <array>
#include <cstdint>
#include <span>

#include "console/counted_string.h"
#include "console/key_queue.h"
#include "console/pc_keys.h"

struct ColorRole {
  std::uint8_t Foreground = 0;  // 0..15
  std::uint8_t Background = 0;  // 0..7
  std::uint8_t Blink = 0;       // nonzero: blinking
};

enum ColorRoleIndex : std::uint8_t { kIdleRole = 0, kEditRole = 1, kPanelRole = 2 };

inline constexpr int kSchemeCount = 3;
inline constexpr int kRoleCount = 3;

// A key the key wait reports as another, before anyone sees it.
struct KeyTranslation {
  PcKey from;
  PcKey to;
};

// What becomes of the rest of a pasted line once a pasted key has typed a field full.
enum class PastedLineRest : std::uint8_t {
  kKept,              // it goes on into the next field
  kDroppedToLineEnd,  // it is dropped, its line end too (a text field)
  kLineEndDropped,    // only a line end straight after is dropped (a digit group)
};

// The line editor's edit, private to it.
struct FieldEdit;

struct KitState {
  std::array<std::array<ColorRole, kRoleCount>, kSchemeCount> ColorScheme{};
  std::uint8_t ActiveScheme = 0;
  std::uint8_t ClockEnabled = 0;  // the clock is drawn only when this is exactly 1
  std::int16_t ClockX = 0;
  std::int16_t ClockY = 0;
  std::int16_t ClockFg = 0;
  std::int16_t ClockBg = 0;
  std::uint8_t InsertMode = 0;   // nonzero: insert; zero: overwrite
  std::int16_t OrdinaryKey = 0;  // 1: the last key was ordinary; 0: extended
  std::span<const KeyTranslation> KeyTranslations;
  KeySource LastKeySource = KeySource::kTyped;
  PastedLineRest PasteRest = PastedLineRest::kKept;
  bool SpellingCut = false;  // a field ended by itself on a typed spelling, whose rest is dropped
  const FieldEdit* EditAtWait = nullptr;  // set only while the line editor waits for a key
};

extern KitState Kit;
