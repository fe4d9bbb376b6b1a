// SPDX-License-Identifier: MIT
// libFuzzer target for the key decoder: any bytes, with a table of terminfo strings that the
// input may add to, must be decoded within the input, always making progress, the same way
// whether or not more bytes may follow, and not revised by the bytes that come after; inside a
// paste, the only keys are character keys, Enter and Tab.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "input/key_decoder.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

bool IsDecided(const DecodeResult& result) { return result.outcome != DecodeOutcome::kNeedMore; }

bool IsPastedKey(const PcKey& key) {
  return !key.extended && (key.code >= 0x20 || key.code == 13 || key.code == 9);
}

void CheckResult(std::span<const std::uint8_t> input, InputMode mode, const DecodeResult& waiting,
                 const DecodeResult& decided) {
  Check(IsDecided(decided));
  Check(decided.consumed >= 1 && decided.consumed <= input.size());
  Check(decided.outcome != DecodeOutcome::kKey || decided.key.code != 0);
  Check(decided.outcome != DecodeOutcome::kSpelled ||
        std::all_of(decided.spelling.Bytes().begin(), decided.spelling.Bytes().end(),
                    [](std::uint8_t byte) { return IsPastedKey(Ordinary(byte)); }));
  Check(mode == InputMode::kTyped || decided.outcome != DecodeOutcome::kKey ||
        IsPastedKey(decided.key));
  if (IsDecided(waiting)) {
    Check(waiting == decided);
  } else {
    Check(waiting.consumed == 0 && input.size() < kLongestUndecided);
  }
}

// The first decision on a prefix of `input` is the decision on the whole of it, as long as the
// prefix is shorter than the longest input waited on.
void CheckPrefixes(std::span<const std::uint8_t> input, const KeyMap& map, InputMode mode,
                   const DecodeResult& whole) {
  const std::size_t longest = std::min(input.size(), kLongestUndecided - 1);
  for (std::size_t length = 1; length <= longest; ++length) {
    const DecodeResult partial = DecodeKey(input.first(length), map, true, mode);
    if (!IsDecided(partial)) continue;
    Check(partial == whole);
    return;
  }
}

// A leading byte with the top bit set adds one terminfo string from the input: the byte's low
// bits choose the capability, the next byte gives the string's length.
KeyMap MapFrom(std::span<const std::uint8_t>& data) {
  static const std::vector<std::string> names = KeyMap::TerminfoNames();
  std::vector<TerminfoKey> terminfo = {
      {"kcuu1", "\x1bOA"}, {"kcbt", "\x1b\t"}, {"kf1", "\x1b[[A"},   {"kf13", "\x1b[25~"},
      {"kf42", "\x1b[["},  {"kf45", "\x1b[^"}, {"kLFT5", "\x1bOd"},  {"kf5", "\x1bk5"},
      {"kHOM", "\x1b[7$"}, {"kf3", "\x1b[O"},  {"kf23", "\x1b[11^"}, {"kdch1", "\x7f"},
  };
  while (data.size() >= 2 && (data[0] & 0x80) != 0) {
    const std::size_t length = std::min<std::size_t>(data[1], data.size() - 2);
    const std::string& name = names[(data[0] & 0x7F) % names.size()];
    terminfo.push_back({name, std::string(reinterpret_cast<const char*>(data.data() + 2), length)});
    data = data.subspan(2 + length);
  }
  return KeyMap::Build(terminfo);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  std::span<const std::uint8_t> data(bytes, size);
  const KeyMap map = MapFrom(data);
  for (const KeyMap::Entry& entry : map.Entries()) {
    Check(entry.bytes.size() >= 2 && entry.bytes.size() <= kLongestKeySequence);
    Check(entry.key.code != 0);
  }
  InputMode mode = InputMode::kTyped;
  while (!data.empty()) {
    const DecodeResult waiting = DecodeKey(data, map, true, mode);
    const DecodeResult decided = DecodeKey(data, map, false, mode);
    CheckResult(data, mode, waiting, decided);
    if (IsDecided(waiting)) CheckPrefixes(data, map, mode, waiting);
    if (decided.outcome == DecodeOutcome::kPasteStart) mode = InputMode::kPasted;
    if (decided.outcome == DecodeOutcome::kPasteEnd) mode = InputMode::kTyped;
    data = data.subspan(decided.consumed);
  }
  return 0;
}
