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

// The colour of the words: the terminal's string that sets it and the one that ends it again.
struct WordsColor {
  std::string_view set;
  std::string_view reset;
};

// Each line of `words` (code page 866, lines ending in '\n') in `charset`; with a colour to set,
// every non-empty line is wrapped in it and its reset, so the colour never runs into the shell.
std::string FinalWordsText(std::string_view words, WordsColor color = {},
                           WordsCharset charset = WordsCharset::kUtf8);
