// SPDX-License-Identifier: MIT
// libFuzzer target for loading the data file: the input is vorndat.dat, any contents of any
// length. After loading, the record and the file are what the loading rules give for that
// content and length, and the form draws the record without any byte of it acting as a control
// (bell, backspace, line feed, carriage return) on the screen.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "app/form_display.h"
#include "app/station_file.h"
#include "app/station_record.h"
#include "console/console.h"
#include "console/io_error.h"
#include "doubles/headless_backend.h"
#include "fuzz_support.h"
#include "kit/screen_writer.h"
#include "station_model.h"

namespace {

bool IsControl(std::uint8_t byte) { return byte == 7 || byte == 8 || byte == 10 || byte == 13; }

// The record with every control byte among the characters made a plain letter; length bytes
// stay, so each field keeps its length.
Bytes WithoutControls(Bytes record) {
  for (std::size_t at = 0; at < record.size(); ++at) {
    const bool length_byte = std::any_of(kModelFields.begin(), kModelFields.end(),
                                         [at](const ModelField& f) { return f.offset == at; });
    if (!length_byte && IsControl(record[at])) record[at] = 'x';
  }
  return record;
}

Screen DrawForm(HeadlessBackend& backend, const Bytes& record) {
  ResetProgramState(backend);
  InitScreenKit();
  std::copy(record.begin(), record.end(), reinterpret_cast<std::uint8_t*>(&Station));
  DrawFormFrame();
  DrawFormFields();
  return Console.screen;
}

// The form drawn with the controls in place differs from the one drawn with letters in their
// place only in those cells: no control moved the cursor or rang.
void CheckDrawnAsGlyphs(const Bytes& record) {
  HeadlessBackend backend;
  const Screen with_controls = DrawForm(backend, record);
  FUZZ_CHECK(backend.BellCount() == 0);
  HeadlessBackend plain_backend;
  const Screen plain = DrawForm(plain_backend, WithoutControls(record));
  for (std::size_t cell = 0; cell < kScreenCells; ++cell) {
    const Cell& shown = with_controls.cells[cell];
    const Cell& expected = plain.cells[cell];
    FUZZ_CHECK(shown == expected || (IsControl(shown.character) && expected.character == 'x' &&
                                     shown.attribute == expected.attribute));
  }
  FUZZ_CHECK(with_controls.cursor_x == plain.cursor_x && with_controls.cursor_y == plain.cursor_y);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static std::optional<HeadlessBackend> backend;
  backend.emplace();
  const FuzzDirectory directory;
  const Bytes file(bytes, bytes + size);
  WriteFileBytes(FuzzDirectory::Path("vorndat.dat"), file);

  ResetProgramState(*backend);
  InitScreenKit();
  OpenStationFile();
  FUZZ_CHECK(IoError.pending == kNoIoError);

  const Bytes expected = ExpectedRecord(file);
  FUZZ_CHECK(StationBytes() == expected);
  const Bytes on_disk = ReadFileBytes(FuzzDirectory::Path("vorndat.dat"));
  FUZZ_CHECK(on_disk == ExpectedFile(file));

  try {
    CheckDrawnAsGlyphs(expected);
  } catch (const ProgramEnded&) {
    FUZZ_CHECK(!"drawing the form ended the program");
  }
  return 0;
}
