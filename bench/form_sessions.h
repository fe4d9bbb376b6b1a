// SPDX-License-Identifier: MIT
// The scripted sessions a program is measured by, and vorn's form as they drive it.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "pty/pty_program.h"

struct Session {
  std::string name;
  std::vector<UserKey> setup;      // brings the form to where the session starts; not measured
  std::vector<UserKey> keys;       // measured, one by one
  std::vector<std::string> shows;  // texts the screen must show afterwards
};

struct Profile {
  std::string name;
  std::vector<std::string> arguments;
  std::vector<std::string> ready;  // texts the screen shows once the form is up
  std::vector<Session> sessions;
  std::string first_label;  // the label of the field the cursor starts in, empty at start
};

// Fills the BBS software field of vorn (55 cells) exactly; dialog's field is as wide.
inline constexpr std::string_view kTypedText =
    "Synchronet 3.19 on Debian 12, two nodes, 24h since 1994";
static_assert(kTypedText.size() == 55);
// The same field in Russian, as a SysOp types it: е, и and у in names, ё and й typed whole, and
// a й pasted decomposed (и and a combining breve) at the end.
inline constexpr std::string_view kTypedRussian =
    "Узел Сергея Иванова у реки: ёж, йод и ели; сисоп Андре";
inline constexpr std::string_view kPastedDecomposed = "и\u0306";
inline constexpr std::string_view kShownRussian =
    "Узел Сергея Иванова у реки: ёж, йод и ели; сисоп Андрей";
// Both telephone numbers and their working times, in the order the form asks for them.
inline constexpr std::string_view kModemPhone = "8123456";
inline constexpr std::string_view kModemHours = "0900180010002200";
inline constexpr std::string_view kVoicePhone = "8765432";
inline constexpr std::string_view kVoiceHours = "0800200011001900";

std::vector<UserKey> Named(VTermKey key, int times);
// Each character of the UTF-8 `text` as a key.
std::vector<UserKey> Typed(std::string_view text);
std::vector<UserKey> Joined(std::initializer_list<std::vector<UserKey>> parts);

// kTypedText into the field that `downs` Downs reach from the first.
Session TypeText(int downs);
// kTypedRussian and kPastedDecomposed into the field that `downs` Downs reach from the first; the
// screen must show the typed part.
Session TypeRussian(int downs);
// 34 Downs: once round the 34 fields of vorn's form.
Session WalkDown();
// Down and Up between the first two fields once both hold text.
Session WalkBetweenTexts();

// vorn's form, the binary at `binary`, on a terminal of `rows` rows.
Profile VornProfile(const std::string& binary, int rows);
