// SPDX-License-Identifier: MIT
// Code page 866 bytes as the terminal's character set writes them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

// One glyph for each byte 0 to 255, each held in a few bytes of its own: the table is a small
// value, with nothing to allocate, however often it is handed on.
class GlyphTable {
 public:
  // Room for one glyph in any character set a terminal is run in: UTF-8 takes 3 for every
  // glyph of the code page, GB 18030 4.
  static constexpr std::size_t kLongest = 4;
  static constexpr std::size_t kCount = 256;

  std::string_view operator[](std::size_t byte) const {
    return {bytes_[byte].data(), sizes_[byte]};
  }
  static constexpr std::size_t size() { return kCount; }
  // False, and the glyph left empty, where `glyph` is longer than kLongest.
  bool Set(std::size_t byte, std::string_view glyph);

  friend bool operator==(const GlyphTable&, const GlyphTable&) = default;

 private:
  std::array<std::array<char, kLongest>, kCount> bytes_{};
  std::array<std::uint8_t, kCount> sizes_{};
};

GlyphTable Utf8Glyphs();
// In LC_CTYPE's character set (UTF-8, KOI8-R, ...); a glyph it lacks becomes "?".
GlyphTable LocaleGlyphs();
