// The words a program leaves on standard output: code page 866 as UTF-8, optionally coloured.
#pragma once

#include <string>
#include <string_view>

// Each line of `words` (code page 866, lines ending in '\n') as UTF-8; with `sgr` not empty,
// every non-empty line is wrapped in it and a reset, so the colour never runs into the shell.
std::string FinalWordsText(std::string_view words, std::string_view sgr);
