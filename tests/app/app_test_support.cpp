// SPDX-License-Identifier: MIT
#include "app_test_support.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>

#include "console/cp866.h"
#include "console/utf8.h"
#include "support/program_state.h"

// Gives the form's tests exact contents to compare: files and station records as raw bytes, screen
// cells as UTF-8. Cells pass through Cp866ToUnicode, so one cell can become several bytes and
// offsets in the text are not column numbers. The AppTest fixture resets the program's state
// around its own backend before a test and clears StationFile after it.
Bytes ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteBytes(const std::filesystem::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

Bytes RecordBytes(const StationRecord& record) {
  const auto* begin = reinterpret_cast<const std::uint8_t*>(&record);
  return {begin, begin + sizeof record};
}

// Zeroed first, so what is not set here is empty. The hours hold two spans of eight digits,
// working days and then days off: 01000700 is shown as 01:00-07:00.
StationRecord DefaultRecord() {
  StationRecord record{};
  auto set = [&record](const RecordField& field, std::string_view digits) {
    field.SetText(record, String255::FromBytes(digits));
  };
  set(station_fields::kModemPhone, "0000000");
  set(station_fields::kModemHours, "0100070001000700");
  set(station_fields::kVoicePhone, "0000000");
  set(station_fields::kVoiceHours, "1900210019002100");
  return record;
}

std::string RowText(const Screen& screen, int row) {
  std::string text;
  for (int column = 1; column <= kScreenColumns; ++column) {
    AppendUtf8(text, Cp866ToUnicode(screen.At(column, row).character));
  }
  return text;
}

std::string RowText(int row) { return RowText(Console.screen, row); }

std::string CellsText(int column, int row, int count) {
  std::string text;
  for (int at = column; at < column + count; ++at) {
    AppendUtf8(text, Cp866ToUnicode(Console.screen.At(at, row).character));
  }
  return text;
}

void AppTest::SetUp() { ResetProgramState(backend_); }

void AppTest::TearDown() { StationFile = {}; }
