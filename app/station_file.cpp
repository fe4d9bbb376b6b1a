// SPDX-License-Identifier: MIT
#include "app/station_file.h"

#include <span>

#include "app/station_record.h"
#include "console/cp866.h"
#include "console/dos_files.h"
#include "console/io_error.h"

StationFileState StationFile;

namespace {

std::span<std::uint8_t> RecordBytes() {
  return {reinterpret_cast<std::uint8_t*>(&Station), sizeof Station};
}

void WriteStation() { WriteRecord(StationFile.handle, RecordBytes()); }
void ReadStation() { ReadRecord(StationFile.handle, RecordBytes()); }

// Gives a missing or unreadable file the default record. Only the open and the first read
// are checked; what fails here stays pending and stops the program at the first screen check.
void CreateWithDefaults() {
  CreateFile(StationFile.handle, kStationFileName, kStationRecordSize);
  SetStationDefaults();
  WriteStation();
}

}  // namespace

void SetStationDefaults() {
  Station.ModemPhone = "0000000"_cp866;
  Station.ModemHours = "0100070001000700"_cp866;
  Station.VoicePhone = "0000000"_cp866;
  Station.VoiceHours = "1900210019002100"_cp866;
  Station.StationName.length = 0;
  Station.SysopName.length = 0;
  Station.ModemModel.length = 0;
  Station.ModemSpeed.length = 0;
  Station.FtnAddresses.length = 0;
  Station.BbsSoftware.length = 0;
  Station.HttpAddress.length = 0;
  Station.FtpAddress.length = 0;
  Station.EmailAddress.length = 0;
  Station.AboutLine1.length = 0;
  Station.AboutLine2.length = 0;
  Station.AboutLine3.length = 0;
}

void OpenStationFile() {
  OpenExisting(StationFile.handle, kStationFileName, kStationRecordSize);
  if (TakeIoError() != kNoIoError) {
    CreateWithDefaults();
    return;
  }
  SeekRecord(StationFile.handle, 0);
  ReadStation();
  if (TakeIoError() == kNoIoError) return;
  // Shorter than one record: start it afresh and read the defaults back.
  CreateWithDefaults();
  SeekRecord(StationFile.handle, 0);
  ReadStation();
}

// A new file beside the old one, renamed over it once whole, where it can be; the record is the
// first 616 bytes of the new file, and what lay after them in the old one follows.
void SaveStationFile() {
  ReplaceRecordFile(StationFile.handle, kStationFileName, kStationRecordSize);
  SeekRecord(StationFile.handle, 0);
  WriteStation();
  CloseFile(StationFile.handle);
}

void CloseStationFile() { CloseFile(StationFile.handle); }
