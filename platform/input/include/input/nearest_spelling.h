// SPDX-License-Identifier: MIT
// The nearest spelling in code page 866 of every character, and the letters that a combining
// mark after them makes into another.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

// The code page 866 bytes a character is typed as, one key each; none for a character with no
// spelling, or one that gives nothing (a soft hyphen, a zero-width space).
struct Cp866Spelling {
  static constexpr std::size_t kLongest = 8;
  std::array<std::uint8_t, kLongest> bytes{};
  std::uint8_t size = 0;

  std::span<const std::uint8_t> Bytes() const { return {bytes.data(), size}; }
  friend constexpr bool operator==(const Cp866Spelling&, const Cp866Spelling&) = default;
};

// The character's own byte where the code page has it as a typed character; else the program's
// spelling of what its users wrote by hand (quotes, dashes, typographic spaces, і and ґ), else
// glibc's transliteration.
Cp866Spelling SpellingOf(char32_t code_point);

// The character that `letter` and the combining `mark` after it make, where it spells other
// than the letter alone (й from и and a breve, ё from е and a diaeresis).
std::optional<char32_t> Composed(char32_t letter, char32_t mark);

// Whether some combining mark after `letter` makes another character of it: a decoder must see
// the next character before it knows what `letter` types.
bool MayCompose(char32_t letter);

// Whether `mark` is a combining mark that makes another character of some character before it.
bool IsComposingMark(char32_t mark);

// The code page 866 letter that `mark` makes of the typed `letter`, if any: a mark that makes a
// symbol of a symbol (≤ and a long solidus) makes none.
std::optional<std::uint8_t> ComposedLetter(char32_t letter, char32_t mark);
