// SPDX-License-Identifier: MIT
// The data file's 616-byte record as the tests build and read it, and text in code page 866.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The sixteen fields in the order the record holds them.
enum class Field {
  kStationName,
  kSysopName,
  kModemPhone,
  kModemHours,
  kVoicePhone,
  kVoiceHours,
  kModemModel,
  kModemSpeed,
  kFtnAddresses,
  kBbsSoftware,
  kHttpAddress,
  kFtpAddress,
  kEmailAddress,
  kAboutLine1,
  kAboutLine2,
  kAboutLine3,
};

struct FieldLayout {
  Field field;
  std::string_view name;
  std::size_t offset;     // of the length byte
  std::size_t capacity;   // characters after the length byte
  std::size_t positions;  // digit positions the form uses, 0 for a text field
};

inline constexpr std::size_t kRecordSize = 616;

inline constexpr std::array<FieldLayout, 16> kRecordLayout = {{
    {Field::kStationName, "StationName", 0, 21, 0},
    {Field::kSysopName, "SysopName", 22, 27, 0},
    {Field::kModemPhone, "ModemPhone", 50, 7, 7},
    {Field::kModemHours, "ModemHours", 58, 18, 16},
    {Field::kVoicePhone, "VoicePhone", 77, 7, 7},
    {Field::kVoiceHours, "VoiceHours", 85, 18, 16},
    {Field::kModemModel, "ModemModel", 104, 40, 0},
    {Field::kModemSpeed, "ModemSpeed", 145, 5, 0},
    {Field::kFtnAddresses, "FtnAddresses", 151, 63, 0},
    {Field::kBbsSoftware, "BbsSoftware", 215, 55, 0},
    {Field::kHttpAddress, "HttpAddress", 271, 55, 0},
    {Field::kFtpAddress, "FtpAddress", 327, 55, 0},
    {Field::kEmailAddress, "EmailAddress", 383, 55, 0},
    {Field::kAboutLine1, "AboutLine1", 439, 58, 0},
    {Field::kAboutLine2, "AboutLine2", 498, 58, 0},
    {Field::kAboutLine3, "AboutLine3", 557, 58, 0},
}};

// Bytes as they lie in a file.
using Bytes = std::string;

// The record a first run writes: all zero but the two numbers and the two working times.
Bytes DefaultRecord();
// Sets the field's length byte and characters; `text` is code page 866 bytes.
void SetField(Bytes& record, Field field, std::string_view text);
// The field's text as its length byte gives it.
std::string FieldText(const Bytes& record, Field field);
std::size_t FieldLength(const Bytes& record, Field field);
// What the record means, field by field: lengths, texts and the digit positions, readable in a
// failure message. Records that mean the same give the same text, whatever lies after the texts.
std::string DescribeRecord(const Bytes& record);
// Byte for byte, with the first difference and both records' meaning on failure.
testing::AssertionResult SameBytes(const Bytes& expected, const Bytes& actual);

// UTF-8 text of ASCII and Russian letters as code page 866 bytes.
Bytes Cp866(std::string_view utf8);

// The lines of a text file with CR LF line ends; false when a line lacks its CR LF.
testing::AssertionResult SplitCrLfLines(const Bytes& file, std::vector<Bytes>& lines);

Bytes ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const Bytes& bytes);
