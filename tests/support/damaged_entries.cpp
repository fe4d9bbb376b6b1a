// SPDX-License-Identifier: MIT
#include "support/damaged_entries.h"

#include <cstddef>
#include <fstream>
#include <iterator>

namespace {

// Builds broken variants of two compiled terminfo entries read from the system, each with a name
// and a text saying what is wrong with it. SystemEntry loads the bytes, LayoutOf works out from
// the header where each section begins, and Changed hands a copy and that layout to a small lambda
// that spoils one spot. Short and SetShort do the 16-bit little-endian access underneath, without
// bounds checks, so positions must come from a sound entry.
int Short(const EntryBytes& entry, std::size_t at) {
  return static_cast<std::int16_t>(entry[at] | entry[at + 1] << 8);
}

// Keeps the low 16 bits, low byte first, so negative values come out in two's complement: -300 is
// stored as D4 FE, and Short reads it back as -300.
void SetShort(EntryBytes& entry, std::size_t at, int value) {
  entry[at] = static_cast<std::uint8_t>(value & 0xFF);
  entry[at + 1] = static_cast<std::uint8_t>((value >> 8) & 0xFF);
}

// Where each section of a sound entry begins.
struct Layout {
  // The names follow a header of six 16-bit values, 12 bytes.
  std::size_t names = 12;
  std::size_t booleans = 0;
  std::size_t numbers = 0;
  std::size_t offsets = 0;
  std::size_t table = 0;
  std::size_t table_size = 0;
  std::size_t extended = 0;  // the extended header, or the entry's size where there is none
  // The offsets of the string values come first here, then those of the capability names.
  std::size_t extended_offsets = 0;
  std::size_t extended_table = 0;  // the extended part's string table
  // The number of string values, which is also how many offsets to skip to reach the first name's.
  int extended_strings = 0;
};

// Numbers and the extended header start at even positions: 47 becomes 48, while 48 stays.
std::size_t Even(std::size_t at) { return at + at % 2; }

// Trusts every count in the header: a negative one would wrap to a huge position, so it must run
// before an entry is damaged.
Layout LayoutOf(const EntryBytes& entry) {
  Layout layout;
  // The magic number 0432 marks 16-bit numbers; any other is taken as the format with 32-bit ones.
  // String offsets stay two bytes wide in both.
  const std::size_t width = Short(entry, 0) == 0432 ? 2 : 4;
  // The names' size counts their closing NUL, so the byte just before the booleans is that NUL.
  layout.booleans = layout.names + static_cast<std::size_t>(Short(entry, 2));
  layout.numbers = Even(layout.booleans + static_cast<std::size_t>(Short(entry, 4)));
  layout.offsets = layout.numbers + width * static_cast<std::size_t>(Short(entry, 6));
  layout.table = layout.offsets + 2 * static_cast<std::size_t>(Short(entry, 8));
  layout.table_size = static_cast<std::size_t>(Short(entry, 10));
  layout.extended = Even(layout.table + layout.table_size);
  // Without an extended part its other fields stay 0. The test is >= because rounding an odd end
  // up to even can step one past the size.
  if (layout.extended >= entry.size()) return layout;
  const std::size_t header = layout.extended;
  layout.extended_strings = Short(entry, header + 4);
  const std::size_t booleans_end = header + 10 + static_cast<std::size_t>(Short(entry, header));
  // The extended header is five 16-bit values, then flags, padding and numbers. With the header at
  // 100, one flag and three 2-byte numbers, the flags end at 111, the numbers start at 112 and the
  // offsets at 118.
  layout.extended_offsets =
      Even(booleans_end) + width * static_cast<std::size_t>(Short(entry, header + 2));
  // The count at header + 6 covers values and names together; four items after offsets at 118 put
  // the table at 126.
  layout.extended_table =
      layout.extended_offsets + 2 * static_cast<std::size_t>(Short(entry, header + 6));
  return layout;
}

// The first string offset of a present capability.
std::size_t FirstPresentString(const EntryBytes& entry, const Layout& layout) {
  // Absent and cancelled capabilities have negative offsets and are passed over. The entry must
  // have at least one present string, as nothing else ends the loop.
  std::size_t at = layout.offsets;
  while (Short(entry, at) < 0) at += 2;
  return at;
}

// The entry is taken by value, so the caller's stays whole for the next case. The layout is
// computed before the change runs and describes the undamaged bytes, even when the change resizes
// them.
template <typename Change>
EntryBytes Changed(EntryBytes entry, Change change) {
  change(entry, LayoutOf(entry));
  return entry;
}

}  // namespace

// Entries are filed under their first letter, as in /usr/share/terminfo/x/xterm-256color. The
// first directory with a readable file wins; the result is empty when none has one.
EntryBytes SystemEntry(const std::string& type) {
  for (const char* directory : {"/etc/terminfo", "/lib/terminfo", "/usr/share/terminfo"}) {
    std::ifstream file(std::string(directory) + "/" + type[0] + "/" + type, std::ios::binary);
    if (file) return {std::istreambuf_iterator<char>(file), {}};
  }
  return {};
}

std::vector<DamagedEntry> DamagedEntries() {
  const EntryBytes xterm = SystemEntry("xterm-256color");
  const EntryBytes vt100 = SystemEntry("vt100");
  // Both entries are needed, so a system lacking either yields no cases at all rather than a
  // partial list.
  if (xterm.empty() || vt100.empty()) return {};
  using L = const Layout&;
  const char* const kCut = "the entry is cut short";
  const char* const kSizes = "the header's sizes are damaged";
  const char* const kOutside = "a string lies outside the string table";
  return {
      {"BadMagic", Changed(xterm, [](EntryBytes& e, L) { SetShort(e, 0, 0x1234); }),
       "not a compiled terminfo entry"},
      {"Empty", {}, kCut},
      {"CutInHeader", Changed(xterm, [](EntryBytes& e, L) { e.resize(9); }), kCut},
      {"CutInStrings", Changed(xterm, [](EntryBytes& e, L l) { e.resize(l.table + 10); }), kCut},
      {"NoNames", Changed(xterm, [](EntryBytes& e, L) { SetShort(e, 2, 0); }), kSizes},
      {"NamesTooLong", Changed(xterm, [](EntryBytes& e, L) { SetShort(e, 2, 600); }), kSizes},
      {"NegativeFlagCount", Changed(xterm, [](EntryBytes& e, L) { SetShort(e, 4, -1); }), kSizes},
      {"TooManyStrings", Changed(xterm, [](EntryBytes& e, L) { SetShort(e, 8, 415); }), kSizes},
      {"TablePastTheEnd", Changed(xterm, [](EntryBytes& e, L) { SetShort(e, 10, 0x7FFF); }), kCut},
      {"NamesUnended", Changed(xterm, [](EntryBytes& e, L l) { e[l.booleans - 1] = 'x'; }),
       "the terminal's names are damaged"},
      {"NulInTheNames", Changed(xterm, [](EntryBytes& e, L l) { e[l.names + 2] = 0; }),
       "the terminal's names are damaged"},
      {"FlagNeitherSetNorUnset", Changed(xterm, [](EntryBytes& e, L l) { e[l.booleans] = 7; }),
       "a flag is neither set nor unset"},
      {"NegativeNumber", Changed(xterm, [](EntryBytes& e, L l) { SetShort(e, l.numbers + 2, -3); }),
       "a number is negative"},
      {"StringPastTheTable",
       Changed(xterm,
               [](EntryBytes& e, L l) {
                 SetShort(e, FirstPresentString(e, l), static_cast<int>(l.table_size) + 100);
               }),
       kOutside},
      {"StringAtTheTablesEnd",
       Changed(xterm,
               [](EntryBytes& e, L l) {
                 // Valid offsets run from 0 to table_size - 1, so this is the smallest one
                 // outside.
                 SetShort(e, FirstPresentString(e, l), static_cast<int>(l.table_size));
               }),
       kOutside},
      {"StringPlaceNegative",
       Changed(xterm, [](EntryBytes& e, L l) { SetShort(e, FirstPresentString(e, l), -300); }),
       "a string's place is negative"},
      {"LastStringUnended",
       Changed(xterm, [](EntryBytes& e, L l) { e[l.table + l.table_size - 1] = 'x'; }), kOutside},
      {"ExtendedHeaderCut", Changed(xterm, [](EntryBytes& e, L l) { e.resize(l.extended + 6); }),
       kCut},
      {"ExtendedItemsMiscounted",
       Changed(xterm, [](EntryBytes& e,
                         L l) { SetShort(e, l.extended + 6, Short(e, l.extended + 6) + 1); }),
       "the extended part's header is damaged"},
      {"ExtendedTablePastTheEnd",
       Changed(xterm, [](EntryBytes& e, L l) { SetShort(e, l.extended + 8, 0x7000); }), kCut},
      {"ExtendedValuePastTheTable",
       Changed(xterm, [](EntryBytes& e, L l) { SetShort(e, l.extended_offsets, 0x7000); }),
       kOutside},
      {"ExtendedNamePastTheTable",
       Changed(xterm,
               [](EntryBytes& e, L l) {
                 // Steps over the value offsets, two bytes each, to the first name's offset.
                 SetShort(e, l.extended_offsets + 2 * static_cast<std::size_t>(l.extended_strings),
                          0x7000);
               }),
       "a capability's name lies outside the string table"},
      // Each string whole, but the first value's NUL gone: it runs into the second, and
      // libtinfo then looks for the names past the table's end.
      {"ExtendedValueRunsIntoTheNext",
       Changed(xterm,
               [](EntryBytes& e, L l) {
                 // Offsets count from the start of the extended table, so the byte before the
                 // second value is the first one's NUL.
                 const std::size_t second = l.extended_table + Short(e, l.extended_offsets + 2);
                 e[second - 1] = 'x';
               }),
       "the extended part's strings are out of their order"},
      {"ExtendedStringsSwapped",
       Changed(xterm,
               [](EntryBytes& e, L l) {
                 // Kept aside because the next line overwrites it.
                 const int first = Short(e, l.extended_offsets);
                 SetShort(e, l.extended_offsets, Short(e, l.extended_offsets + 2));
                 SetShort(e, l.extended_offsets + 2, first);
               }),
       "the extended part's strings are out of their order"},
      {"LastExtendedNameUnended",
       Changed(xterm,
               [](EntryBytes& e, L) {
                 // The extended string table closes the entry and ends with the names, so the last
                 // byte is the last name's NUL.
                 if (!e.empty()) e.back() = 'x';
               }),
       "a capability's name lies outside the string table"},
      {"BytesAfterTheEnd", Changed(xterm, [](EntryBytes& e, L) { e.resize(e.size() + 3, 'x'); }),
       "the entry has bytes after its end"},
      {"LegacyLongerThanItsFormat", Changed(vt100, [](EntryBytes& e, L) { e.resize(4097, 0); }),
       "longer than its format allows"},
      {"LegacyCutInItsExtendedPart",
       Changed(vt100, [](EntryBytes& e, L) { e.resize(e.size() + e.size() % 2 + 4, 0); }), kCut},
      {"LegacyReadAsExtendedNumbers",
       Changed(vt100, [](EntryBytes& e, L) { SetShort(e, 0, 01036); }), "a number is negative"},
  };
}
