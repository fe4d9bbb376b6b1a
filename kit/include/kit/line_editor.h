// SPDX-License-Identifier: MIT
// The single-line field editor, in text or numeric mode, with its two fixed-marker wrappers.
#pragma once

#include <cstdint>
#include <optional>

#include "console/counted_string.h"

inline constexpr std::uint8_t kNumericMode = 0;
inline constexpr std::uint8_t kTextMode = 1;

// Edits `text` in a window of `width` cells between two markers at (column, row). The outputs
// are written only when the edit ends, so `result` may be the caller's `text`.
void EditField(std::uint8_t column, std::uint8_t row, String255 text, std::uint8_t width,
               std::uint8_t max_length, std::uint8_t mode, std::uint8_t left_marker,
               std::uint8_t right_marker, std::uint8_t left_scroll_marker,
               std::uint8_t right_scroll_marker, String255& result, std::int16_t& key,
               std::uint8_t& changed);

void EditText(std::uint8_t column, std::uint8_t row, String255 text, std::uint8_t width,
              std::uint8_t max_length, String255& result, std::int16_t& key, std::uint8_t& changed);

void EditNumber(std::uint8_t column, std::uint8_t row, String255 text, std::uint8_t width,
                std::uint8_t max_length, String255& result, std::int16_t& key,
                std::uint8_t& changed);

// The edit in progress as its key wait holds it, so that its invariants can be checked after
// every key; made only when asked for.
struct WaitingEdit {
  String255 text;  // the working text
  int text_pos;    // the cursor stands before character text_pos + 1
  int window_pos;  // the cursor's cell in the window
  int scroll;      // characters hidden left of the window
  int width;
  int max_length;  // after the exchange with a wider window
};

// None unless the line editor waits for a key.
std::optional<WaitingEdit> EditWaitingForKey();

// What EditField gives back for `text` when its first key is Enter: the text as the editor takes
// it in, cut to its length and, in numeric mode, filtered.
String255 LineEndResult(const String255& text, std::uint8_t width, std::uint8_t max_length,
                        std::uint8_t mode);
