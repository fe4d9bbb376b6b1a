// SPDX-License-Identifier: MIT
// The words a program leaves on standard output: code page 866 in the glyphs the form was shown
// in, optionally coloured.
#pragma once

#include <string>
#include <string_view>

#include "terminal/description/glyph_table.h"

// The colour of the words: the terminal's string that sets it and the one that ends it again.
struct WordsColor {
  std::string_view set;
  std::string_view reset;
};

// Each line of `words` (code page 866, lines ending in '\n') in `glyphs`; with a colour to set,
// every non-empty line is wrapped in it and its reset, so the colour never runs into the shell.
std::string FinalWordsText(std::string_view words, const GlyphTable& glyphs, WordsColor color = {});
