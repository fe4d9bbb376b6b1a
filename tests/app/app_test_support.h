// SPDX-License-Identifier: MIT
// What the form application's tests share: a fresh state, a temporary working directory, and
// ways to read files and the screen.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/form_state.h"
#include "app/station_file.h"
#include "app/station_record.h"
#include "console/console.h"
#include "console/io_error.h"
#include "doubles/headless_backend.h"
#include "kit/kit_state.h"
#include "support/printers.h"
#include "support/temp_directory.h"

using Bytes = std::vector<std::uint8_t>;

Bytes ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, const Bytes& bytes);
Bytes RecordBytes(const StationRecord& record);
StationRecord DefaultRecord();

// The screen's row as UTF-8, through the screen font.
std::string RowText(const Screen& screen, int row);
std::string RowText(int row);
// `count` cells of the row from `column` on, as UTF-8.
std::string CellsText(int column, int row, int count);

class AppTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path Path(const std::string& name) const { return directory_ / name; }

  TempWorkingDirectory directory_;
  HeadlessBackend backend_;
};
