// SPDX-License-Identifier: MIT
// What a window too small for the form shows instead: the notice, wrapped to fit.
#pragma once

#include <string>
#include <vector>

#include "console/screen_window.h"

// The notice's lines: the first of `texts` (longest first) that fits the window when wrapped at
// blanks. When none does, the last one, with words longer than a line cut and the lines that do
// not fit left off. The texts are in the locale's character set (LC_CTYPE), one character a cell;
// no character is ever cut.
std::vector<std::string> WrapNotice(const std::vector<std::string>& texts, GridSize window);
