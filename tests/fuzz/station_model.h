// SPDX-License-Identifier: MIT
// The data file's and the submission file's rules written out a second time, from the record's
// layout, so that the fuzz targets check the program against them rather than against its own
// tables.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "app/station_record.h"
#include "fuzz_support.h"

inline constexpr std::size_t kRecordSize = 616;

struct ModelField {
  std::size_t offset;  // of the length byte
  std::size_t capacity;
  std::string_view default_text;
  std::string_view tag;  // of its line in the submission file
};

// In the record's order.
inline constexpr std::array<ModelField, 16> kModelFields = {{
    {0, 21, "", ">N "},
    {22, 27, "", ">S "},
    {50, 7, "0000000", ">M "},
    {58, 18, "0100070001000700", ">T "},
    {77, 7, "0000000", ">V "},
    {85, 18, "1900210019002100", ">W "},
    {104, 40, "", ">C "},
    {145, 5, "", ">L "},
    {151, 63, "", ">F "},
    {215, 55, "", ">O "},
    {271, 55, "", ">H "},
    {327, 55, "", ">A "},
    {383, 55, "", ">E "},
    {439, 58, "", ">1 "},
    {498, 58, "", ">2 "},
    {557, 58, "", ">3 "},
}};

// The submission file's lines follow the form, which shows the BBS software before the FTN
// addresses.
inline constexpr std::array<std::size_t, 16> kSubmissionOrder = {0, 1, 2,  3,  4,  5,  6,  7,
                                                                 9, 8, 10, 11, 12, 13, 14, 15};

// Sets each field's length and default characters, and leaves every other byte as it is.
inline void ApplyDefaults(Bytes& record) {
  for (const ModelField& field : kModelFields) {
    record[field.offset] = static_cast<std::uint8_t>(field.default_text.size());
    std::copy(field.default_text.begin(), field.default_text.end(),
              record.begin() + static_cast<std::ptrdiff_t>(field.offset) + 1);
  }
}

// The record after loading a data file of these contents: a whole first record is read as it
// is; a shorter file is read short (what it had lands in a record that was zero) and given the
// defaults over that.
inline Bytes ExpectedRecord(const Bytes& file) {
  if (file.size() >= kRecordSize) return {file.begin(), file.begin() + kRecordSize};
  Bytes record(kRecordSize, 0);
  std::copy(file.begin(), file.end(), record.begin());
  ApplyDefaults(record);
  return record;
}

// The data file after loading: untouched when it held a whole record, else that record alone.
inline Bytes ExpectedFile(const Bytes& file) {
  return file.size() >= kRecordSize ? file : ExpectedRecord(file);
}

// ADM_VORN.ME for a record: each tag, the field's text (a length byte past the capacity reads
// as the capacity), CR LF.
inline Bytes ExpectedSubmission(const Bytes& record) {
  Bytes text;
  for (std::size_t index : kSubmissionOrder) {
    const ModelField& field = kModelFields[index];
    text.insert(text.end(), field.tag.begin(), field.tag.end());
    const std::size_t length = std::min<std::size_t>(record[field.offset], field.capacity);
    const auto first = record.begin() + static_cast<std::ptrdiff_t>(field.offset) + 1;
    text.insert(text.end(), first, first + static_cast<std::ptrdiff_t>(length));
    text.push_back(0x0D);
    text.push_back(0x0A);
  }
  return text;
}

inline Bytes StationBytes() {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(&Station);
  return {begin, begin + sizeof Station};
}
