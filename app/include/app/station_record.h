// SPDX-License-Identifier: MIT
// The station record: sixteen counted strings, byte for byte the data file's record.
#pragma once

#include <cstddef>
#include <cstdint>

#include "console/counted_string.h"

// Defines the record that is both the form's data in memory and the data file's layout, and gives
// its strings a second way of access by offset and capacity. The assertions pin the size and
// offsets, so a change that would shift the file format stops the build. The RecordField constants
// are derived from the members, which lets the field table and the drawing code handle any field
// as a plain value. Their methods take the record as a parameter and so work on the global Station
// or on a copy alike.
struct StationRecord {
  CountedString<21> StationName;
  CountedString<27> SysopName;
  CountedString<7> ModemPhone;   // digit positions 1-7
  // Positions 1-8 are the weekday hours and 9-16 the weekend hours. The form leaves the last two
  // of the 18 places unused, but they count in the layout.
  CountedString<18> ModemHours;  // digit positions 1-16: four times HHMM
  // Has the same digit layout as ModemPhone, so both are drawn and edited with the same positions.
  CountedString<7> VoicePhone;
  CountedString<18> VoiceHours;
  CountedString<40> ModemModel;
  CountedString<5> ModemSpeed;
  // Stands before BbsSoftware here although the form shows it after; swapping the two would move
  // the file's bytes.
  CountedString<63> FtnAddresses;
  CountedString<55> BbsSoftware;
  CountedString<55> HttpAddress;
  CountedString<55> FtpAddress;
  CountedString<55> EmailAddress;
  CountedString<58> AboutLine1;
  CountedString<58> AboutLine2;
  CountedString<58> AboutLine3;
};

// Sixteen length bytes plus 600 characters of capacity.
inline constexpr std::size_t kStationRecordSize = 616;

static_assert(sizeof(StationRecord) == kStationRecordSize);
// Also lets whole records be compared with memcmp, as both the field pass and the redraw check do.
static_assert(alignof(StationRecord) == 1, "no padding may enter the record");
// Each string takes its capacity plus one length byte: 21 + 1 = 22 here, then 22 + 27 + 1 = 50 for
// the next.
static_assert(offsetof(StationRecord, SysopName) == 22);
static_assert(offsetof(StationRecord, ModemPhone) == 50);
static_assert(offsetof(StationRecord, ModemHours) == 58);
static_assert(offsetof(StationRecord, VoicePhone) == 77);
static_assert(offsetof(StationRecord, VoiceHours) == 85);
static_assert(offsetof(StationRecord, ModemModel) == 104);
static_assert(offsetof(StationRecord, ModemSpeed) == 145);
static_assert(offsetof(StationRecord, FtnAddresses) == 151);
static_assert(offsetof(StationRecord, BbsSoftware) == 215);
static_assert(offsetof(StationRecord, HttpAddress) == 271);
static_assert(offsetof(StationRecord, FtpAddress) == 327);
static_assert(offsetof(StationRecord, EmailAddress) == 383);
static_assert(offsetof(StationRecord, AboutLine1) == 439);
static_assert(offsetof(StationRecord, AboutLine2) == 498);
static_assert(offsetof(StationRecord, AboutLine3) == 557);

// The one live record: edits are stored into it and the form is drawn from it.
extern StationRecord Station;

// One field of the record by place and capacity, so that tables can name any of the sixteen.
struct RecordField {
  // Needs 16 bits, as offsets reach 557.
  std::uint16_t offset;
  std::uint8_t capacity;

  // Returns the widest counted string, so one type carries a field of any capacity to the editor.
  CountedString<255> Text(const StationRecord& record) const;
  // Cut to the capacity; the bytes after the new length stay as they were.
  void SetText(StationRecord& record, const String255& text) const;
  // A length byte beyond the capacity becomes the capacity, as SetText(Text()) would make it.
  void ClampLength(StationRecord& record) const;
  // Digit positions count from 1 and ignore the length byte.
  std::uint8_t Position(const StationRecord& record, int position) const;
  void SetPosition(StationRecord& record, int position, std::uint8_t character) const;
};

// A field's capacity is its member's, written once in the record above.
template <std::size_t N>
constexpr std::uint8_t CapacityOf(CountedString<N> StationRecord::* /*member*/) {
  // Without this check the cast below would wrap: a capacity of 256 would become 0.
  static_assert(N <= 255, "a counted string holds at most 255 characters");
  return static_cast<std::uint8_t>(N);
}

namespace station_fields {
// Works out as offset 0 and capacity 21. Resizing a member changes the edit width and the drawn
// padding along with it, but not the screen columns, which are written by hand.
inline constexpr RecordField kStationName{offsetof(StationRecord, StationName),
                                          CapacityOf(&StationRecord::StationName)};
inline constexpr RecordField kSysopName{offsetof(StationRecord, SysopName),
                                        CapacityOf(&StationRecord::SysopName)};
inline constexpr RecordField kModemPhone{offsetof(StationRecord, ModemPhone),
                                         CapacityOf(&StationRecord::ModemPhone)};
// Its table rows each give their own width of 2; with a width of 0 a row would take the whole
// capacity of 18.
inline constexpr RecordField kModemHours{offsetof(StationRecord, ModemHours),
                                         CapacityOf(&StationRecord::ModemHours)};
inline constexpr RecordField kVoicePhone{offsetof(StationRecord, VoicePhone),
                                         CapacityOf(&StationRecord::VoicePhone)};
inline constexpr RecordField kVoiceHours{offsetof(StationRecord, VoiceHours),
                                         CapacityOf(&StationRecord::VoiceHours)};
inline constexpr RecordField kModemModel{offsetof(StationRecord, ModemModel),
                                         CapacityOf(&StationRecord::ModemModel)};
inline constexpr RecordField kModemSpeed{offsetof(StationRecord, ModemSpeed),
                                         CapacityOf(&StationRecord::ModemSpeed)};
// The longest field: 12 characters of label, 63 of text and a closing blank fill columns 3 to 78,
// so a larger capacity would run into the frame.
inline constexpr RecordField kFtnAddresses{offsetof(StationRecord, FtnAddresses),
                                           CapacityOf(&StationRecord::FtnAddresses)};
inline constexpr RecordField kBbsSoftware{offsetof(StationRecord, BbsSoftware),
                                          CapacityOf(&StationRecord::BbsSoftware)};
inline constexpr RecordField kHttpAddress{offsetof(StationRecord, HttpAddress),
                                          CapacityOf(&StationRecord::HttpAddress)};
inline constexpr RecordField kFtpAddress{offsetof(StationRecord, FtpAddress),
                                         CapacityOf(&StationRecord::FtpAddress)};
inline constexpr RecordField kEmailAddress{offsetof(StationRecord, EmailAddress),
                                           CapacityOf(&StationRecord::EmailAddress)};
// The box around the three text lines is drawn 58 wide by hand, so this capacity cannot change
// alone.
inline constexpr RecordField kAboutLine1{offsetof(StationRecord, AboutLine1),
                                         CapacityOf(&StationRecord::AboutLine1)};
inline constexpr RecordField kAboutLine2{offsetof(StationRecord, AboutLine2),
                                         CapacityOf(&StationRecord::AboutLine2)};
inline constexpr RecordField kAboutLine3{offsetof(StationRecord, AboutLine3),
                                         CapacityOf(&StationRecord::AboutLine3)};
}  // namespace station_fields
