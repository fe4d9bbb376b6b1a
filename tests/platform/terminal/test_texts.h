// SPDX-License-Identifier: MIT
// Texts for the terminal's tests, each naming what it was given so that a test sees it arrive.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "terminal/frame/terminal_texts.h"

// Each message is built by a captureless lambda that copies its views into an owned string, so the
// result outlives the arguments, while the help line stays empty.
inline constexpr TerminalTexts kTestTexts = {
    .no_terminal = [](std::string_view reason) { return "no tty (" + std::string(reason) + ")"; },
    .cannot_draw = [](std::string_view type) { return "cannot draw on " + std::string(type); },
    .cannot_address = [](std::string_view type) { return "cannot address " + std::string(type); },
    .no_description =
        [](std::string_view type, std::string_view package) {
          return "no description of " + std::string(type) + " " + std::string(package);
        },
    .stood_in =
        [](std::string_view type, std::string_view stand_in, std::string_view package) {
          return std::string(stand_in) + " for " + std::string(type) + " " + std::string(package);
        },
    .cannot_leave = [](std::string_view type) { return "cannot leave " + std::string(type); },
    .too_small =
        [](GridSize window, GridSize minimum) {
          // The vector type is spelled out because a lambda can't deduce its return type from a
          // bare braced list. A 10 by 3 window with a 40 by 12 minimum gives two lines, "TOO SMALL
          // 10x3 NEEDS 40x12" and "TINY".
          return std::vector<std::string>{
              "TOO SMALL " + std::to_string(window.columns) + "x" + std::to_string(window.rows) +
                  " NEEDS " + std::to_string(minimum.columns) + "x" + std::to_string(minimum.rows),
              "TINY"};
        },
    .help_line = {},
};
