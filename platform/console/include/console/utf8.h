// SPDX-License-Identifier: MIT
// Unicode code points as UTF-8 bytes.
#pragma once

#include <cstdint>
#include <string>

// Appends a code point as one to four bytes, the lead byte's high bits giving the length and each
// tail byte carrying six bits, highest first.
inline void AppendUtf8(std::string& text, char32_t code_point) {
  const auto code = static_cast<std::uint32_t>(code_point);
  auto put = [&text](std::uint32_t value) { text.push_back(static_cast<char>(value)); };
  auto tail = [&put, code](int shift) { put(0x80 | ((code >> shift) & 0x3F)); };
  if (code < 0x80) {
    put(code);
  } else if (code < 0x800) {
    // U+0416 gives 0xD0, then 0x96.
    put(0xC0 | (code >> 6));
    tail(0);
  } else if (code < 0x10000) {
    put(0xE0 | (code >> 12));
    tail(6);
    tail(0);
  } else {
    put(0xF0 | (code >> 18));
    tail(12);
    tail(6);
    tail(0);
  }
}
