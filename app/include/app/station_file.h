// SPDX-License-Identifier: MIT
// The data file vorndat.dat: opened or created at start-up, saved on F10, closed on Esc.
#pragma once

#include <string_view>

#include "console/dos_files.h"

inline constexpr std::string_view kStationFileName = "vorndat.dat";

struct StationFileState {
  DosFile handle;
};

extern StationFileState StationFile;

void OpenStationFile();
void SetStationDefaults();
void SaveStationFile();
void CloseStationFile();
