#include "platform/terminal/terminfo.h"

#include <curses.h>
#include <term.h>

#include <array>
#include <string_view>

namespace {

// Modified cursor and editing keys are extended capabilities: a base name and a modifier digit
// (2 Shift, 3 Alt, 5 Ctrl, ...).
constexpr std::array<std::string_view, 11> kModifiedKeyBases = {
    "kUP", "kDN", "kLFT", "kRIT", "kHOM", "kEND", "kPRV", "kNXT", "kIC", "kDC", "kBEG"};

// tigetstr answers null for an absent capability and (char*)-1 for one that is not a string.
const char* StringCapability(const char* name) {
  const char* value = tigetstr(name);
  const auto* not_a_string =
      reinterpret_cast<const char*>(-1);  // NOLINT(performance-no-int-to-ptr)
  if (value == nullptr || value == not_a_string || *value == '\0') {
    return nullptr;
  }
  return value;
}

// "$<5>" and "$<2/>" ask tputs for a delay; written raw they would show.
std::string WithoutPadding(std::string_view sequence) {
  std::string bare;
  for (std::size_t at = 0; at < sequence.size(); ++at) {
    if (sequence.substr(at, 2) == "$<") {
      const auto close = sequence.find('>', at);
      if (close != std::string_view::npos) {
        at = close;
        continue;
      }
    }
    bare.push_back(sequence[at]);
  }
  return bare;
}

void AddKey(std::vector<TerminfoKey>& keys, const std::string& name) {
  for (const auto& key : keys) {
    if (key.name == name) return;
  }
  if (const char* value = StringCapability(name.c_str())) keys.push_back({name, value});
}

}  // namespace

bool CanAddressCursor() { return StringCapability("cup") != nullptr; }

std::vector<TerminfoKey> TerminfoKeyStrings() {
  std::vector<TerminfoKey> keys;
  for (int i = 0; strnames[i] != nullptr; ++i) {
    if (strnames[i][0] == 'k') AddKey(keys, strnames[i]);
  }
  for (const auto base : kModifiedKeyBases) {
    // Without a digit, kUP and kDN are Shift; the others of these are standard names.
    AddKey(keys, std::string(base));
    for (char modifier = '2'; modifier <= '8'; ++modifier) {
      AddKey(keys, std::string(base) + modifier);
    }
  }
  return keys;
}

std::string CursorStyleSequence(int style) {
  const char* set_style = StringCapability("Ss");
  if (set_style == nullptr) return {};
  const char* sequence = tiparm(set_style, style);
  return sequence != nullptr ? WithoutPadding(sequence) : std::string();
}

std::string LeavingSequence() {
  auto capability = [](const char* name) {
    const char* value = StringCapability(name);
    return value != nullptr ? WithoutPadding(value) : std::string();
  };
  return capability("sgr0") + capability("cnorm") + CursorStyleSequence(0) + capability("rmkx") +
         capability("rmcup");
}
