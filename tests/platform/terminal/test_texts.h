// Texts for the terminal's tests, each naming what it was given so that a test sees it arrive.
#pragma once

#include <string>
#include <string_view>

#include "platform/terminal/terminal_texts.h"

inline constexpr TerminalTexts kTestTexts = {
    .no_terminal = [](std::string_view reason) { return "no tty (" + std::string(reason) + ")"; },
    .cannot_draw = [](std::string_view type) { return "cannot draw on " + std::string(type); },
    .cannot_address = [](std::string_view type) { return "cannot address " + std::string(type); },
    .too_small =
        [](int columns, int rows, int needed_columns, int needed_rows) {
          return "Needs " + std::to_string(needed_columns) + " x " + std::to_string(needed_rows) +
                 "; has " + std::to_string(columns) + " x " + std::to_string(rows) + ".";
        },
};
