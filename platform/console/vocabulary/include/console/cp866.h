// SPDX-License-Identifier: MIT
// Code page 866 both ways: the byte each Unicode character is stored as, and the character
// each byte shows as on the PC screen font.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "console/counted_string.h"

// What the PC's screen font draws for each byte. Bytes below 0x20 and 0x7F are glyphs here,
// never control codes; 0x00 draws as a blank.
// clang-format off
inline constexpr std::array<char32_t, 256> kCp866Glyphs = {
    U' ',      U'\u263A', U'\u263B', U'\u2665', U'\u2666', U'\u2663', U'\u2660', U'\u2022',
    U'\u25D8', U'\u25CB', U'\u25D9', U'\u2642', U'\u2640', U'\u266A', U'\u266B', U'\u263C',
    U'\u25BA', U'\u25C4', U'\u2195', U'\u203C', U'\u00B6', U'\u00A7', U'\u25AC', U'\u21A8',
    U'\u2191', U'\u2193', U'\u2192', U'\u2190', U'\u221F', U'\u2194', U'\u25B2', U'\u25BC',
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~',
    U'\u2302',
    // 0x80: А..Я, а..п
    U'А', U'Б', U'В', U'Г', U'Д', U'Е', U'Ж', U'З', U'И', U'Й', U'К', U'Л', U'М', U'Н', U'О', U'П',
    U'Р', U'С', U'Т', U'У', U'Ф', U'Х', U'Ц', U'Ч', U'Ш', U'Щ', U'Ъ', U'Ы', U'Ь', U'Э', U'Ю', U'Я',
    U'а', U'б', U'в', U'г', U'д', U'е', U'ж', U'з', U'и', U'й', U'к', U'л', U'м', U'н', U'о', U'п',
    // 0xB0: shades and box drawing
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0: р..я
    U'р', U'с', U'т', U'у', U'ф', U'х', U'ц', U'ч', U'ш', U'щ', U'ъ', U'ы', U'ь', U'э', U'ю', U'я',
    U'Ё', U'ё', U'Є', U'є', U'Ї', U'ї', U'Ў', U'ў', U'°', U'∙', U'·', U'√', U'№', U'¤', U'■',
    U'\u00A0',
};
// clang-format on

constexpr char32_t Cp866ToUnicode(std::uint8_t byte) { return kCp866Glyphs[byte]; }

// ASCII, controls included, stands for itself; everything else is looked up among the glyphs.
// Characters that the code page lacks have no byte.
constexpr std::optional<std::uint8_t> UnicodeToCp866(char32_t code_point) {
  if (code_point < 0x80) return static_cast<std::uint8_t>(code_point);
  for (std::size_t byte = 0x80; byte < 256; ++byte) {
    if (kCp866Glyphs[byte] == code_point) return static_cast<std::uint8_t>(byte);
  }
  for (std::size_t byte = 1; byte < 0x20; ++byte) {
    if (kCp866Glyphs[byte] == code_point) return static_cast<std::uint8_t>(byte);
  }
  if (code_point == kCp866Glyphs[0x7F]) return std::uint8_t{0x7F};
  return std::nullopt;
}

namespace cp866_detail {

template <std::size_t N>
struct Utf8Literal {
  char bytes[N]{};
  consteval Utf8Literal(const char (&text)[N]) {  // NOLINT(google-explicit-constructor)
    for (std::size_t i = 0; i < N; ++i) bytes[i] = text[i];
  }
};

struct DecodedCodePoint {
  char32_t code_point;
  std::size_t size;
};

constexpr DecodedCodePoint DecodeUtf8At(const char* bytes, std::size_t at) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  auto tail = [&](std::size_t i) { return static_cast<char32_t>(bytes[at + i] & 0x3F); };
  if (lead < 0x80) return {lead, 1};
  if ((lead & 0xE0) == 0xC0) return {((lead & 0x1Fu) << 6) | tail(1), 2};
  if ((lead & 0xF0) == 0xE0) return {((lead & 0x0Fu) << 12) | (tail(1) << 6) | tail(2), 3};
  return {((lead & 0x07u) << 18) | (tail(1) << 12) | (tail(2) << 6) | tail(3), 4};
}

template <Utf8Literal Text>
constexpr std::size_t CountCodePoints() {
  std::size_t count = 0;
  for (std::size_t at = 0; at + 1 < sizeof(Text.bytes); at += DecodeUtf8At(Text.bytes, at).size) {
    ++count;
  }
  return count;
}

}  // namespace cp866_detail

// "Телефон"_cp866 is the counted string of that text's code page 866 bytes, made at compile
// time; a character outside the code page does not compile.
template <cp866_detail::Utf8Literal Text>
consteval auto operator""_cp866() {
  constexpr std::size_t kCount = cp866_detail::CountCodePoints<Text>();
  CountedString<kCount> result;
  std::size_t at = 0;
  for (std::size_t i = 0; i < kCount; ++i) {
    const auto decoded = cp866_detail::DecodeUtf8At(Text.bytes, at);
    const auto byte = UnicodeToCp866(decoded.code_point);
    if (!byte) throw "character outside code page 866";
    result.chars[i] = *byte;
    at += decoded.size;
  }
  result.length = static_cast<std::uint8_t>(kCount);
  return result;
}
