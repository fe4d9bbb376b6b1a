// SPDX-License-Identifier: MIT
#include "input/nearest_spelling.h"

#include <algorithm>

#include "input/pc_keyboard.h"
#include "spelling_tables.h"

namespace {

// What users of the code page wrote by hand for the characters today's keyboard layouts, word
// processors and web pages bring in; it comes before glibc's, which spells « as << and has no
// і at all. An empty spelling gives nothing. The no-break space is a blank here: the code
// page's byte 255 is no character the editor takes. tools/make-cp866-spellings reads this table
// and leaves its characters out of glibc's.
// clang-format off
constexpr TransliteratedCharacter kOwnSpellings[] = {
    {U'\u00A0', U" "},  {U'\u00AB', U"\""}, {U'\u00AD', U""},   {U'\u00BB', U"\""},
    {U'\u0406', U"I"},  {U'\u0456', U"i"},  {U'\u0490', U"\u0413"}, {U'\u0491', U"\u0433"},
    {U'\u2000', U" "},  {U'\u2001', U" "},  {U'\u2002', U" "},  {U'\u2003', U" "},
    {U'\u2004', U" "},  {U'\u2005', U" "},  {U'\u2006', U" "},  {U'\u2007', U" "},
    {U'\u2008', U" "},  {U'\u2009', U" "},  {U'\u200A', U" "},  {U'\u200B', U""},
    {U'\u200C', U""},   {U'\u200D', U""},   {U'\u200E', U""},   {U'\u200F', U""},
    {U'\u2010', U"-"},  {U'\u2011', U"-"},  {U'\u2012', U"-"},  {U'\u2013', U"-"},
    {U'\u2014', U"-"},  {U'\u2015', U"-"},  {U'\u2018', U"'"},  {U'\u2019', U"'"},
    {U'\u201A', U"'"},  {U'\u201B', U"'"},  {U'\u201C', U"\""}, {U'\u201D', U"\""},
    {U'\u201E', U"\""}, {U'\u201F', U"\""}, {U'\u2022', U"\u2219"}, {U'\u2026', U"..."},
    {U'\u202F', U" "},  {U'\u2032', U"'"},  {U'\u2033', U"\""}, {U'\u205F', U" "},
    {U'\u2060', U""},   {U'\u2212', U"-"},  {U'\u2248', U"~"},  {U'\u3000', U" "},
    {U'\uFEFF', U""},
};
// clang-format on

template <std::size_t N>
constexpr bool IsSortedByCharacter(const TransliteratedCharacter (&table)[N]) {
  return std::is_sorted(std::begin(table), std::end(table),
                        [](const auto& a, const auto& b) { return a.character < b.character; });
}

// Whether no row of `own` stands in `generated`, whose row would never be read.
template <std::size_t N, std::size_t M>
constexpr bool NoneShadowed(const TransliteratedCharacter (&own)[N],
                            const TransliteratedCharacter (&generated)[M]) {
  return std::none_of(std::begin(own), std::end(own), [&generated](const auto& row) {
    return std::binary_search(
        std::begin(generated), std::end(generated), row,
        [](const auto& a, const auto& b) { return a.character < b.character; });
  });
}

static_assert(FixedSpelling::kLongest == Cp866Spelling::kLongest);
static_assert(IsSortedByCharacter(kOwnSpellings) && IsSortedByCharacter(kTransliterations));
static_assert(NoneShadowed(kOwnSpellings, kTransliterations), "run tools/make-cp866-spellings");
static_assert(std::is_sorted(std::begin(kCompositions), std::end(kCompositions),
                             [](const Composition& a, const Composition& b) {
                               return a.letter != b.letter ? a.letter < b.letter : a.mark < b.mark;
                             }));

template <std::size_t N>
const TransliteratedCharacter* Find(const TransliteratedCharacter (&table)[N],
                                    char32_t code_point) {
  const auto* found = std::lower_bound(
      std::begin(table), std::end(table), code_point,
      [](const TransliteratedCharacter& row, char32_t wanted) { return row.character < wanted; });
  return found != std::end(table) && found->character == code_point ? found : nullptr;
}

Cp866Spelling Spelled(const FixedSpelling& fixed) {
  Cp866Spelling spelling;
  std::copy_n(std::begin(fixed.bytes), fixed.size, spelling.bytes.begin());
  spelling.size = fixed.size;
  return spelling;
}

const Composition* FirstCompositionOf(char32_t letter) {
  const auto* found =
      std::lower_bound(std::begin(kCompositions), std::end(kCompositions), letter,
                       [](const Composition& row, char32_t wanted) { return row.letter < wanted; });
  return found != std::end(kCompositions) && found->letter == letter ? found : nullptr;
}

// A terminal that will not paste a control character pastes its picture instead (VTE's ␃ for
// Ctrl+C); it stands for no text, as the control character itself would not.
constexpr bool IsControlPicture(char32_t code_point) {
  return (code_point >= U'\u2400' && code_point <= U'\u241F') || code_point == U'\u2421';
}

}  // namespace

Cp866Spelling SpellingOf(char32_t code_point) {
  if (IsControlPicture(code_point)) return {};
  if (const auto* own = Find(kOwnSpellings, code_point)) return Spelled(own->spelling);
  if (const auto byte = TypedByte(code_point)) return {.bytes = {*byte}, .size = 1};
  if (const auto* glibc = Find(kTransliterations, code_point)) return Spelled(glibc->spelling);
  return {};
}

std::optional<char32_t> Composed(char32_t letter, char32_t mark) {
  for (const auto* row = FirstCompositionOf(letter);
       row != nullptr && row != std::end(kCompositions) && row->letter == letter; ++row) {
    if (row->mark == mark) return row->composed;
  }
  return std::nullopt;
}

bool MayCompose(char32_t letter) { return FirstCompositionOf(letter) != nullptr; }

bool IsComposingMark(char32_t mark) {
  return std::any_of(std::begin(kCompositions), std::end(kCompositions),
                     [mark](const Composition& row) { return row.mark == mark; });
}

std::optional<std::uint8_t> ComposedLetter(char32_t letter, char32_t mark) {
  const auto composed = Composed(letter, mark);
  if (!composed) return std::nullopt;
  return TypedByte(*composed);
}
