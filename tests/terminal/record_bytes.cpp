// SPDX-License-Identifier: MIT
#include "record_bytes.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

namespace {

// Indexes by the enum's value, so the rows of kRecordLayout must stay in the order of Field.
const FieldLayout& Layout(Field field) { return kRecordLayout[static_cast<std::size_t>(field)]; }

// Printable ASCII stays as it is and other bytes become \xNN. The backslash is escaped too, so a
// literal `\x41` in the data cannot be mistaken for an escaped byte.
std::string Escaped(std::string_view bytes) {
  std::string text;
  for (const char byte : bytes) {
    // Through a signed char, 0xFF would be widened to a negative int and print as more than two
    // digits.
    const auto value = static_cast<unsigned char>(byte);
    if (value >= 0x20 && value < 0x7F && value != '\\') {
      text += byte;
    } else {
      char code[8];
      std::snprintf(code, sizeof code, "\\x%02X", value);
      text += code;
    }
  }
  return text;
}

// Decodes the character at `at` and moves `at` past it. Only one- and two-byte sequences are
// taken: D0 90 gives (0x10 << 6) | 0x10 = 0x410, the letter А. A longer sequence or a stray
// continuation byte throws.
char32_t NextCodePoint(std::string_view utf8, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(utf8[at]);
  auto tail = [&](std::size_t i) { return static_cast<char32_t>(utf8[at + i] & 0x3F); };
  if (lead < 0x80) {
    at += 1;
    return lead;
  }
  if ((lead & 0xE0) == 0xC0) {
    const char32_t code = ((lead & 0x1Fu) << 6) | tail(1);
    at += 2;
    return code;
  }
  throw std::invalid_argument("only ASCII and Russian letters have a code page 866 byte here");
}

}  // namespace

Bytes DefaultRecord() {
  Bytes record(kRecordSize, '\0');
  // The phones hold the digit character '0', not zero bytes, and SetField also gives them a length
  // of 7.
  SetField(record, Field::kModemPhone, "0000000");
  SetField(record, Field::kModemHours, "0100070001000700");
  SetField(record, Field::kVoicePhone, "0000000");
  SetField(record, Field::kVoiceHours, "1900210019002100");
  return record;
}

// The record must already reach past the field, since nothing here grows it. Bytes beyond the new
// text keep their old values: "Old" set over "Ivan" gives length 3 and leaves the "n" behind it.
void SetField(Bytes& record, Field field, std::string_view text) {
  const FieldLayout& layout = Layout(field);
  if (text.size() > layout.capacity) throw std::invalid_argument("text longer than its field");
  record[layout.offset] = static_cast<char>(text.size());
  std::copy(text.begin(), text.end(), record.begin() + static_cast<long>(layout.offset) + 1);
}

// The raw length byte, 0 to 255, which may exceed the field's capacity. A record too short to hold
// that byte makes at() throw.
std::size_t FieldLength(const Bytes& record, Field field) {
  return static_cast<unsigned char>(record.at(Layout(field).offset));
}

std::string FieldText(const Bytes& record, Field field) {
  const FieldLayout& layout = Layout(field);
  // A length byte of 0xFF in StationName is cut to its 21 characters, so the text never runs into
  // the next field.
  const std::size_t length = std::min(FieldLength(record, field), layout.capacity);
  return record.substr(layout.offset + 1, length);
}

std::string DescribeRecord(const Bytes& record) {
  // A longer record passes, and what follows its 616 bytes is not described.
  if (record.size() < kRecordSize)
    return "a short record of " + std::to_string(record.size()) + " bytes";
  std::ostringstream text;
  for (const FieldLayout& layout : kRecordLayout) {
    text << layout.name << ": length " << FieldLength(record, layout.field);
    // Digit fields show their fixed positions whatever the length byte says: for ModemHours, 16 of
    // its 18 characters.
    if (layout.positions > 0) {
      text << ", positions \"" << Escaped(record.substr(layout.offset + 1, layout.positions))
           << "\"";
    } else {
      text << ", \"" << Escaped(FieldText(record, layout.field)) << "\"";
    }
    text << "\n";
  }
  return text.str();
}

testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual) {
  if (expected == actual) return testing::AssertionSuccess();
  // With both ends given, the search stops at the shorter sequence. If one is a prefix of the
  // other, the offset is the shorter one's size. The offset also tells apart records whose
  // descriptions read the same.
  const auto difference =
      std::mismatch(expected.begin(), expected.end(), actual.begin(), actual.end());
  return testing::AssertionFailure() << "expected " << expected.size() << " bytes, got "
                                     << actual.size() << "; they first differ at offset "
                                     << (difference.first - expected.begin()) << "\nexpected:\n"
                                     << DescribeRecord(expected) << "got:\n"
                                     << DescribeRecord(actual);
}

Bytes Cp866(std::string_view utf8) {
  Bytes bytes;
  // No increment here, as NextCodePoint advances `at` by the bytes it used.
  for (std::size_t at = 0; at < utf8.size();) {
    const char32_t code = NextCodePoint(utf8, at);
    if (code < 0x80) {
      bytes += static_cast<char>(code);
    } else if (code >= U'А' && code <= U'п') {  // А..Я and а..п lie together from 0x80
      // For п, 0x43F - 0x410 = 0x2F gives 0xAF. The alphabet breaks off there and resumes with р
      // at 0xE0, so one offset cannot serve both runs.
      bytes += static_cast<char>(0x80 + (code - U'А'));
    } else if (code >= U'р' && code <= U'я') {
      // Ё and ё lie outside the А..я range in Unicode as well, so they are matched one by one
      // below.
      bytes += static_cast<char>(0xE0 + (code - U'р'));
    } else if (code == U'Ё' || code == U'ё') {
      bytes += static_cast<char>(code == U'Ё' ? 0xF0 : 0xF1);
    } else {
      throw std::invalid_argument("only ASCII and Russian letters have a code page 866 byte here");
    }
  }
  return bytes;
}

// Only the pair CR LF ends a line; a lone CR or LF stays inside it. An empty file succeeds with no
// lines, and a blank line gives an empty entry. On failure `lines` keeps those found before the
// unfinished one.
testing::AssertionResult SplitCrLfLines(const Bytes& file, std::vector<Bytes>& lines) {
  lines.clear();
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find("\r\n", start);
    if (end == Bytes::npos) {
      return testing::AssertionFailure()
             << "the last line \"" << Escaped(file.substr(start)) << "\" has no CR LF";
    }
    lines.push_back(file.substr(start, end - start));
    start = end + 2;
  }
  return testing::AssertionSuccess();
}

Bytes ReadFileBytes(const std::string& path) {
  // Binary mode, so that CR LF pairs reach the comparisons untranslated.
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

// Creates the file or cuts the old one to nothing first, so empty `bytes` leave an empty file.
void WriteFileBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!file) throw std::runtime_error("cannot write " + path);
}
