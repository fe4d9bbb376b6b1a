// SPDX-License-Identifier: MIT
// The words a program leaves on standard output: code page 866 as UTF-8 or in the locale's
// character set, optionally coloured.
#pragma once

#include <string>
#include <string_view>

enum class WordsCharset {
  kUtf8,
  kLocale,  // LC_CTYPE's, as the form itself is shown; what it lacks becomes "?"
};

// Each line of `words` (code page 866, lines ending in '\n') in `charset`; with `sgr` not empty,
// every non-empty line is wrapped in it and a reset, so the colour never runs into the shell.
std::string FinalWordsText(std::string_view words, std::string_view sgr,
                           WordsCharset charset = WordsCharset::kUtf8);
