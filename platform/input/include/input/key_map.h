// SPDX-License-Identifier: MIT
// The terminal's own key strings, from its terminfo key capabilities, and the character set
// typed text is read in.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "input/pc_keyboard.h"

// A terminfo key capability ("kcuu1", "kf13", "kLFT5", ...) and the string it holds.
struct TerminfoKey {
  std::string name;
  std::string sequence;
};

// The code point of each byte in a character set of one byte per character; 0 where a byte is
// no character.
using SingleByteCharset = std::array<char32_t, 256>;

class KeyMap {
 public:
  // The capability names that Build understands: the terminal asks its terminfo for these.
  static std::vector<std::string> TerminfoNames();

  // The terminal's own key strings, which DecodeKey reads before the standard forms. Unknown
  // names, empty strings and strings that do not start with Esc are left out: single control
  // bytes keep their fixed meanings.
  static KeyMap Build(std::span<const TerminfoKey> terminfo);

  struct Entry {
    std::string bytes;
    PcKey key;
  };
  const std::vector<Entry>& Entries() const { return entries_; }

  // Typed text is read as UTF-8 unless the locale's character set has one byte per character.
  void UseSingleByteCharset(const SingleByteCharset& charset) { charset_ = charset; }
  const std::optional<SingleByteCharset>& Charset() const { return charset_; }

  // For a terminal whose cursor keys are kept in normal mode (Esc [ A..D) and that sends its
  // Ctrl+arrows in the other mode's form: Esc O A..D are Ctrl+Up, Down, Right and Left, in place
  // of what its entry says they are.
  void ReadSs3ArrowsAsCtrl();

  // Esc [ M starts an X10 mouse report unless the terminal sends it for a key.
  bool ReadsX10Mouse() const { return x10_mouse_; }

 private:
  std::vector<Entry> entries_;
  std::optional<SingleByteCharset> charset_;
  bool x10_mouse_ = true;
};
