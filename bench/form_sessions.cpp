// SPDX-License-Identifier: MIT
#include "form_sessions.h"

// Builds the scripted sessions and vorn's profile out of key lists. Named repeats a special key,
// Typed turns UTF-8 text into one key per code point, and Joined strings such lists together. In
// each Session the setup keys bring the cursor to its starting field unmeasured, the keys are the
// ones measured, and the texts in shows must be on the screen afterwards.
std::vector<UserKey> Named(VTermKey key, int times) {
  return std::vector<UserKey>(static_cast<std::size_t>(times), UserKey{0, key});
}

std::vector<UserKey> Typed(std::string_view text) {
  std::vector<UserKey> keys;
  for (std::size_t at = 0; at < text.size();) {
    const auto lead = static_cast<unsigned char>(text[at]);
    // The lead byte alone gives the length, so the text must be whole, valid UTF-8. For the bytes
    // D0 A1 the length is 2, the mask 0x3F >> 1 leaves 0x10, and (0x10 << 6) | 0x21 is U+0421.
    const std::size_t length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    char32_t code_point = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t next = 1; next < length; ++next) {
      code_point = (code_point << 6) | (static_cast<unsigned char>(text[at + next]) & 0x3Fu);
    }
    keys.push_back(UserKey{code_point, 0});
    at += length;
  }
  return keys;
}

std::vector<UserKey> Joined(std::initializer_list<std::vector<UserKey>> parts) {
  std::vector<UserKey> keys;
  for (const auto& part : parts) keys.insert(keys.end(), part.begin(), part.end());
  return keys;
}

Session TypeText(int downs) {
  return {.name = "text",
          .setup = Named(VTERM_KEY_DOWN, downs),
          .keys = Typed(kTypedText),
          .shows = {std::string(kTypedText)}};
}

Session TypeRussian(int downs) {
  std::vector<UserKey> keys = Typed(kTypedRussian);
  // The paste goes in as a single key, so it yields one latency and one size, however long its
  // text.
  keys.push_back(UserKey{.pasted = kPastedDecomposed});
  return {.name = "text_ru",
          .setup = Named(VTERM_KEY_DOWN, downs),
          .keys = keys,
          .shows = {std::string(kTypedRussian)}};
}

Session WalkDown() {
  // 34 Downs from the first field of a 34-field form pass through each field once and end on the
  // first again.
  return {.name = "walk", .setup = {}, .keys = Named(VTERM_KEY_DOWN, 34), .shows = {}};
}

// The next field then costs its text twice over (the field left redrawn idle, the field entered
// in the edit colours).
Session WalkBetweenTexts() {
  constexpr int kMoves = 10;
  std::vector<UserKey> keys;
  keys.reserve(kMoves);
  for (int move = 0; move < kMoves; ++move) {
    keys.push_back(UserKey{0, move % 2 == 0 ? VTERM_KEY_DOWN : VTERM_KEY_UP});
  }
  // The setup fills the first two fields and returns to the first, so every move leaves one filled
  // field for the other; the even number of moves ends where it began.
  return {.name = "walk_text",
          .setup = Joined({Typed("Station of the North"), Named(VTERM_KEY_DOWN, 1),
                           Typed("Ivan Petrov"), Named(VTERM_KEY_UP, 1)}),
          .keys = keys,
          .shows = {"Station of the North", "Ivan Petrov"}};
}

// 26 Downs reach field 27 (BBS software); the digit groups start at field 3 and move on by
// themselves when full, so the 46 digits walk all 22 groups.
Profile VornProfile(const std::string& binary, int rows) {
  Profile profile;
  profile.name = "vorn";
  profile.arguments = {binary};
  profile.ready = {"Название станции:"};
  profile.first_label = "Название станции:";
  // Ready needs every text listed here, so one that a shorter screen does not show would keep
  // WaitForForm waiting until it fails.
  if (rows >= 25) profile.ready.emplace_back("Нажмите F10 для записи анкеты. Esc - отбой");
  Session russian = TypeRussian(26);
  russian.shows = {std::string(kShownRussian)};
  profile.sessions = {
      TypeText(26),
      russian,
      WalkDown(),
      WalkBetweenTexts(),
      {.name = "digits",
       .setup = Named(VTERM_KEY_DOWN, 2),
       .keys = Typed(std::string(kModemPhone) + std::string(kModemHours) +
                     std::string(kVoicePhone) + std::string(kVoiceHours)),
       .shows = {"812-34-56", "09:00-18:00", "10:00-22:00", "876-54-32", "08:00-20:00",
                 "11:00-19:00"}},
  };
  return profile;
}
