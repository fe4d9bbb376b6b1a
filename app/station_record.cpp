// SPDX-License-Identifier: MIT
#include "app/station_record.h"

#include <algorithm>

// Holds the single record the program edits and reaches its fields by byte offset. A field starts
// with its length byte at offset, and its characters follow from the next byte. Text and SetText
// copy at most capacity characters, so a long text is cut and cannot run into the next field.
StationRecord Station;

namespace {

const std::uint8_t* BytesOf(const StationRecord& record, const RecordField& field) {
  return reinterpret_cast<const std::uint8_t*>(&record) + field.offset;
}
std::uint8_t* BytesOf(StationRecord& record, const RecordField& field) {
  return reinterpret_cast<std::uint8_t*>(&record) + field.offset;
}

}  // namespace

String255 RecordField::Text(const StationRecord& record) const {
  const std::uint8_t* bytes = BytesOf(record, *this);
  // A length byte beyond the capacity can only come from a damaged file; read it as full.
  const std::size_t size = std::min<std::size_t>(bytes[0], capacity);
  String255 text;
  std::copy_n(bytes + 1, size, text.chars.begin());
  text.length = static_cast<std::uint8_t>(size);
  return text;
}

void RecordField::SetText(StationRecord& record, const String255& text) const {
  std::uint8_t* bytes = BytesOf(record, *this);
  const std::size_t size = std::min<std::size_t>(text.size(), capacity);
  // Bytes past the new length keep what they held; readers go by bytes[0].
  std::copy_n(text.chars.begin(), size, bytes + 1);
  bytes[0] = static_cast<std::uint8_t>(size);
}

void RecordField::ClampLength(StationRecord& record) const {
  std::uint8_t& length = BytesOf(record, *this)[0];
  length = std::min(length, capacity);
}

// Position 0 is the length byte, 1 the first character; the caller keeps the index within the
// field.
std::uint8_t RecordField::Position(const StationRecord& record, int position) const {
  return BytesOf(record, *this)[position];
}

void RecordField::SetPosition(StationRecord& record, int position, std::uint8_t character) const {
  BytesOf(record, *this)[position] = character;
}
