// SPDX-License-Identifier: MIT
// The terminal's pen: the bytes that take it from the look it has to the next cell's, joining
// plain SGRs into one and sending nothing already set.
#pragma once

#include <optional>
#include <string>

#include "terminal/description/terminal_caps.h"
#include "terminal/description/terminal_colors.h"

// Appends to `out` what takes `pen` (nullopt: not known) to `style`, and notes it in `pen`.
void SetPen(const TerminalCaps& caps, const TerminalStyle& style, std::optional<TerminalStyle>& pen,
            std::string& out);
