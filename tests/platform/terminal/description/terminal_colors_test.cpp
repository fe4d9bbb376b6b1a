// SPDX-License-Identifier: MIT
#include "terminal/description/terminal_colors.h"

#include <gtest/gtest.h>

#include <set>

#include "terminal/description/terminfo.h"

namespace {

// The PC and ANSI orders differ in which low bit is red and which is blue.
TEST(TerminalColors, PcPaletteMapsToAnsiByItsRedAndBlue) {
  struct Known {
    int pc;
    int ansi;
    const char* name;
  };
  const Known known[] = {{0, 0, "black"},       {1, 4, "blue"},     {2, 2, "green"},
                         {4, 1, "red"},         {6, 3, "brown"},    {7, 7, "light gray"},
                         {9, 12, "light blue"}, {14, 11, "yellow"}, {15, 15, "white"}};
  for (const auto& colour : known) {
    SCOPED_TRACE(colour.name);
    EXPECT_EQ(PcToAnsi(colour.pc), colour.ansi);
  }
  std::set<int> seen;
  for (int pc = 0; pc < 16; ++pc) {
    SCOPED_TRACE(pc);
    const int ansi = PcToAnsi(pc);
    EXPECT_EQ(ansi & 8, pc & 8) << "brightness is kept";
    EXPECT_EQ(PcToAnsi(ansi), pc) << "swapping red and blue twice gives the colour back";
    seen.insert(ansi);
  }
  EXPECT_EQ(seen.size(), 16u) << "every colour stays distinct";
}

TEST(TerminalColors, DepthFollowsColourCountAndNoColor) {
  struct Case {
    int colors;
    bool no_color;
    ColorDepth depth;
  };
  constexpr Case kCases[] = {
      {256, false, ColorDepth::kSixteen},   {16, false, ColorDepth::kSixteen},
      {8, false, ColorDepth::kEight},       {0, false, ColorDepth::kMonochrome},
      {-1, false, ColorDepth::kMonochrome}, {256, true, ColorDepth::kMonochrome},
      {8, true, ColorDepth::kMonochrome},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << c.colors << " colours, NO_COLOR " << c.no_color);
    EXPECT_EQ(DepthFor(c.colors, c.no_color), c.depth);
  }
}

TEST(TerminalColors, StyleOfEachAttributeAtEachDepth) {
  struct Case {
    std::uint8_t attribute;
    ColorDepth depth;
    TerminalStyle style;
  };
  constexpr auto k16 = ColorDepth::kSixteen;
  constexpr auto k8 = ColorDepth::kEight;
  constexpr auto kMono = ColorDepth::kMonochrome;
  const Case kCases[] = {
      // Yellow on blue: bright foreground direct with 16, bold base colour with 8.
      {0x1E, k16, {.foreground = 11, .background = 4}},
      {0x1E, k8, {.foreground = 3, .background = 4, .bold = true}},
      {0x1E, kMono, {.bold = true, .reverse = true}},
      // Red on cyan, nothing bright.
      {0x34, k16, {.foreground = 1, .background = 6}},
      {0x34, k8, {.foreground = 1, .background = 6}},
      {0x34, kMono, {.reverse = true}},
      // Light gray on black: the plain screen.
      {0x07, k16, {.foreground = 7, .background = 0}},
      {0x07, kMono, {}},
      // Dark gray: bright black.
      {0x08, k16, {.foreground = 8, .background = 0}},
      {0x08, k8, {.foreground = 0, .background = 0, .bold = true}},
      // Blink bit with light red on brown.
      {0xEC, k16, {.foreground = 9, .background = 3, .blink = true}},
      {0xEC, k8, {.foreground = 1, .background = 3, .bold = true, .blink = true}},
      {0xEC, kMono, {.bold = true, .reverse = true, .blink = true}},
      // Bright white on light gray background.
      {0x7F, k16, {.foreground = 15, .background = 7}},
      {0x7F, kMono, {.bold = true, .reverse = true}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message()
                 << "attribute " << int{c.attribute} << " depth " << static_cast<int>(c.depth));
    const TerminalStyle style = StyleFor(c.attribute, c.depth);
    EXPECT_EQ(style.foreground, c.style.foreground);
    EXPECT_EQ(style.background, c.style.background);
    EXPECT_EQ(style.bold, c.style.bold);
    EXPECT_EQ(style.reverse, c.style.reverse);
    EXPECT_EQ(style.blink, c.style.blink);
  }
}

// The words' colours are the description's own strings: xterm's here.
TEST(TerminalColors, FinalWordsTakeTheirColoursFromTheDescription) {
  const auto caps = TerminalCapsOf("xterm-256color");
  if (!caps) GTEST_SKIP() << "no terminfo entry for xterm-256color";
  struct Case {
    std::uint8_t attribute;
    ColorDepth depth;
    const char* set;
  };
  const Case kCases[] = {
      {0x0A, ColorDepth::kSixteen, "\x1b[92m"},       // light green
      {0x0A, ColorDepth::kEight, "\x1b[1m\x1b[32m"},  // as bold green
      {0x0A, ColorDepth::kMonochrome, ""},            // no colour at all
      {0x04, ColorDepth::kSixteen, "\x1b[31m"},       // red
      {0x4E, ColorDepth::kEight, "\x1b[1m\x1b[33m"},  // yellow; the background is not taken
      {0x07, ColorDepth::kSixteen, ""},               // plain text stays the terminal's own
      {0x00, ColorDepth::kSixteen, ""},               // black would vanish on a dark terminal
      {0x0F, ColorDepth::kSixteen, "\x1b[97m"},       // white
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(testing::Message() << "attribute " << int{c.attribute});
    const WordsColors colors = WordsColorsFor(*caps, c.depth);
    EXPECT_EQ(colors.For(c.attribute), c.set);
    EXPECT_EQ(colors.reset, c.depth == ColorDepth::kMonochrome ? "" : "\x1b(B\x1b[m");
  }
  // A colour the description cannot end would run into the shell: none is set.
  TerminalCaps endless = *caps;
  endless.sgr0.clear();
  EXPECT_EQ(WordsColorsFor(endless, ColorDepth::kSixteen).For(0x0A), "");
}

}  // namespace
