// SPDX-License-Identifier: MIT
#include "input/key_map.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string_view>

#include "console/pc_keys.h"
#include "input/key_decoder.h"
#include "sequence_keys.h"

namespace {

// The span only views the characters of `text`, so it must not outlive them.
std::span<const std::uint8_t> AsBytes(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

// One row shape serves two tables: in the first, `modifiers` is part of the meaning; in the second
// it stays empty and is not read, because the modifiers come from the suffix of the name.
struct NamedCapability {
  std::string_view name;
  NamedKey key;
  KeyModifiers modifiers;
};

constexpr auto kNamedCapabilities = std::to_array<NamedCapability>({
    {"kcuu1", NamedKey::kUp, {}},
    {"kcud1", NamedKey::kDown, {}},
    {"kcub1", NamedKey::kLeft, {}},
    {"kcuf1", NamedKey::kRight, {}},
    {"khome", NamedKey::kHome, {}},
    {"kend", NamedKey::kEnd, {}},
    {"kpp", NamedKey::kPageUp, {}},
    {"knp", NamedKey::kPageDown, {}},
    {"kich1", NamedKey::kInsert, {}},
    {"kdch1", NamedKey::kDelete, {}},
    {"kcbt", NamedKey::kTab, kShift},
    {"kbs", NamedKey::kBackspace, {}},
    {"kent", NamedKey::kEnter, {}},
    {"kri", NamedKey::kUp, kShift},
    {"kind", NamedKey::kDown, kShift},
});

// The modified cursor and editing keys: the bare name is Shift, a digit suffix the xterm
// modifier parameter (ncurses uses 3..7).
constexpr auto kModifiedCapabilities = std::to_array<NamedCapability>({
    {"kUP", NamedKey::kUp, {}},
    {"kDN", NamedKey::kDown, {}},
    {"kLFT", NamedKey::kLeft, {}},
    {"kRIT", NamedKey::kRight, {}},
    {"kHOM", NamedKey::kHome, {}},
    {"kEND", NamedKey::kEnd, {}},
    {"kPRV", NamedKey::kPageUp, {}},
    {"kNXT", NamedKey::kPageDown, {}},
    {"kIC", NamedKey::kInsert, {}},
    {"kDC", NamedKey::kDelete, {}},
});
// These bounds limit both the suffixes that are read and the names that TerminfoNames lists, so
// the two stay in step.
constexpr char kFirstModifierSuffix = '2';
constexpr char kLastModifierSuffix = '8';

// kf1..kf63 in xterm's reading: twelve keys each plain, with Shift, Ctrl, Ctrl+Shift, Alt and
// Alt+Shift.
constexpr unsigned kNumberedFunctionKeys = 63;
// Key 63 has index 62, and 62 / 12 = 5 is the last of the six groups; a limit above 72 would index
// past them.
constexpr unsigned kFunctionKeysPerGroup = 12;
constexpr auto kFunctionKeyGroups = std::to_array<KeyModifiers>({
    {},
    kShift,
    kCtrl,
    kCtrl | kShift,
    kAlt,
    kAlt | kShift,
});

// An empty `key` means that the name is understood but Choose found no PC key for the chord; Build
// skips such a capability.
struct CapabilityMeaning {
  std::optional<PcKey> key;
  bool numbered_past_f12 = false;
};

// "kLFT" gives Shift and "kLFT5" gives parameter 5, which is Ctrl. Any other ending gives nothing,
// so the name is not taken for a modified key.
std::optional<KeyModifiers> ModifiersOfSuffix(std::string_view suffix) {
  if (suffix.empty()) return kShift;
  if (suffix.size() != 1 || suffix[0] < kFirstModifierSuffix || suffix[0] > kLastModifierSuffix) {
    return std::nullopt;
  }
  return ModifiersOfParameter(static_cast<unsigned>(suffix[0] - '0'));
}

std::optional<unsigned> FunctionKeyNumber(std::string_view name) {
  constexpr std::string_view kPrefix = "kf";
  if (!name.starts_with(kPrefix)) return std::nullopt;
  const std::string_view digits = name.substr(kPrefix.size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // from_chars stops at the first non-digit, so the end check refuses "kf1x"; "kf01" would parse
  // as 1 and needs the test for a leading zero.
  if (error != std::errc{} || end != digits.data() + digits.size() || digits.starts_with('0') ||
      number < 1 || number > kNumberedFunctionKeys) {
    return std::nullopt;
  }
  return number;
}

// Whole names are tried first, then a prefix with a suffix, then the function keys. For "kf13" the
// index is 12: 12 % 12 + 1 gives F1 and 12 / 12 picks the Shift group, so it means Shift+F1.
std::optional<CapabilityMeaning> MeaningOf(std::string_view name) {
  for (const NamedCapability& capability : kNamedCapabilities) {
    if (name == capability.name) {
      return CapabilityMeaning{Choose(VariantsOf(capability.key), capability.modifiers)};
    }
  }
  for (const NamedCapability& capability : kModifiedCapabilities) {
    if (!name.starts_with(capability.name)) continue;
    if (const auto modifiers = ModifiersOfSuffix(name.substr(capability.name.size()))) {
      return CapabilityMeaning{Choose(VariantsOf(capability.key), *modifiers)};
    }
  }
  if (const auto number = FunctionKeyNumber(name)) {
    const unsigned index = *number - 1;
    const NamedKey key = FunctionKey(index % kFunctionKeysPerGroup + 1);
    const KeyModifiers modifiers = kFunctionKeyGroups[index / kFunctionKeysPerGroup];
    return CapabilityMeaning{Choose(VariantsOf(key), modifiers), *number > kFunctionKeysPerGroup};
  }
  return std::nullopt;
}

// A VT220-numbered key (Esc [ n ~, or rxvt's $ ^ @ endings) that the standard forms read.
bool IsKnownNumberedKey(std::string_view sequence) {
  // The prefix test has to come first: it guarantees a last byte for back() to read.
  if (!sequence.starts_with("\x1b[") ||
      std::string_view("~$^@").find(sequence.back()) == std::string_view::npos) {
    return false;
  }
  // The empty map leaves only the standard forms to answer, and with no more bytes to follow the
  // result is final. The key must take up the whole string, not just its start.
  const DecodeResult standard =
      DecodeKey(AsBytes(sequence), KeyMap{}, false, InputMode::kTyped, AnswerKinds{});
  return standard.outcome == DecodeOutcome::kKey && standard.consumed == sequence.size();
}

}  // namespace

std::vector<std::string> KeyMap::TerminfoNames() {
  std::vector<std::string> names;
  // Each modified key has eight names, the bare one and seven suffixes: 15 + 10 * 8 + 63 = 158.
  names.reserve(kNamedCapabilities.size() +
                kModifiedCapabilities.size() *
                    (1 + kLastModifierSuffix - kFirstModifierSuffix + 1) +
                kNumberedFunctionKeys);
  for (const NamedCapability& capability : kNamedCapabilities) {
    names.emplace_back(capability.name);
  }
  for (const NamedCapability& capability : kModifiedCapabilities) {
    names.emplace_back(capability.name);
    for (char suffix = kFirstModifierSuffix; suffix <= kLastModifierSuffix; ++suffix) {
      names.push_back(std::string(capability.name) + suffix);
    }
  }
  for (unsigned number = 1; number <= kNumberedFunctionKeys; ++number) {
    names.push_back("kf" + std::to_string(number));
  }
  return names;
}

// Entries keep the order of `terminfo`, and the first capability to claim a sequence holds it.
KeyMap KeyMap::Build(std::span<const TerminfoKey> terminfo) {
  KeyMap map;
  map.entries_.reserve(terminfo.size());
  for (const TerminfoKey& capability : terminfo) {
    const std::string& sequence = capability.sequence;
    // The lower limit keeps out a lone Esc, which would otherwise become an entry of its own; the
    // upper one matches the length at which the decoder gives up waiting.
    if (sequence.size() < 2 || sequence.size() > kLongestKeySequence ||
        static_cast<std::uint8_t>(sequence[0]) != pc_key::kEsc) {
      continue;
    }
    const auto meaning = MeaningOf(capability.name);
    if (!meaning || !meaning->key) continue;
    // Past F12 the function key numbers mean different keys on different terminals: xterm's
    // F13 is Shift+F1, but the Linux console and rxvt number Shift+F1 and Shift+F2 as F11 and
    // F12, so their F13 is Shift+F3. Their numbered sequences keep the standard reading.
    if (meaning->numbered_past_f12 && IsKnownNumberedKey(sequence)) continue;
    // Two capabilities may share one string, so a later meaning for the same bytes is ignored.
    const bool known = std::any_of(map.entries_.begin(), map.entries_.end(),
                                   [&](const Entry& entry) { return entry.bytes == sequence; });
    if (!known) map.entries_.push_back({sequence, *meaning->key});
  }
  // Esc [ M also opens an X10 mouse report, so the flag is set only if no key has exactly those
  // bytes. This has to follow the loop, when the entries are complete.
  map.x10_mouse_ = std::none_of(map.entries_.begin(), map.entries_.end(),
                                [](const Entry& entry) { return entry.bytes == "\x1b[M"; });
  return map;
}

// Map entries are read before the standard forms, so these override the plain arrows: Esc O A
// becomes Ctrl+Up. Call it on a map that Build has already returned.
void KeyMap::ReadSs3ArrowsAsCtrl() {
  for (const FinalKey& arrow : ArrowFinals()) {
    const std::string bytes = std::string("\x1bO") + static_cast<char>(arrow.final);
    // The old entry goes first, so that a terminfo string such as a plain Up on Esc O A does not
    // remain beside the new one; a repeated call therefore adds no duplicates.
    std::erase_if(entries_, [&](const Entry& entry) { return entry.bytes == bytes; });
    if (const auto key = Choose(VariantsOf(arrow.key), kCtrl)) entries_.push_back({bytes, *key});
  }
}
