// SPDX-License-Identifier: MIT
// The submission file ADM_VORN.ME, written on F10, and the message that names it.
#pragma once

#include <string_view>

inline constexpr std::string_view kSubmissionFileName = "ADM_VORN.ME";

void WriteSubmissionFile();
void ShowSubmissionMessage();
