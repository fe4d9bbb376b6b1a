// SPDX-License-Identifier: MIT
#include "screen_picture.h"

#include <array>
#include <cstdio>
#include <sstream>
#include <utility>

namespace {

// The PC's text colours under the terminal's numbering (1 red, 4 blue, ...), then xterm's
// 256-colour cube and grey ramp for the rest.
constexpr std::array<unsigned, 16> kPcColours = {
    0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
    0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF,
};

constexpr int kLightGrey = 7;
// From the baseline to the bottom of the cell: room for descenders.
constexpr int kPictureBaselineGap = 5;
constexpr int kBlack = 0;

// Gives the colour as 0xRRGGBB. An index outside 0 to 255 falls through all three ranges and comes
// out light grey, so a caller gets a usable colour for any int.
unsigned Rgb(int palette_index) {
  if (palette_index >= 0 && palette_index < 16) return kPcColours[palette_index];
  if (palette_index >= 16 && palette_index < 232) {
    // The offset is a three-digit number in base 6: red, green, blue. Index 110 gives 94, so the
    // steps are 2, 3 and 4, the levels 135, 175 and 215, and the colour 0x87AFD7. Step 0 needs its
    // own case, as the formula would make it 55.
    const int cube = palette_index - 16;
    auto level = [](int step) { return step == 0 ? 0u : static_cast<unsigned>(55 + step * 40); };
    return level(cube / 36) << 16 | level(cube / 6 % 6) << 8 | level(cube % 6);
  }
  if (palette_index >= 232 && palette_index < 256) {
    // Runs from 8 at index 232 to 238 at 255; black and white themselves are not on the ramp.
    const auto grey = static_cast<unsigned>(8 + (palette_index - 232) * 10);
    return grey << 16 | grey << 8 | grey;
  }
  return kPcColours[kLightGrey];
}

struct Shown {
  int foreground;
  int background;
};

// The colours a cell is seen in: the terminal's defaults are light grey on black, reverse video
// swaps, and bold brightens the eight base colours as 8-colour terminals show it.
Shown SeenColours(const TerminalCell& cell) {
  Shown shown{cell.foreground == kDefaultColor ? kLightGrey : cell.foreground,
              cell.background == kDefaultColor ? kBlack : cell.background};
  // Must come before the swap, since bold brightens the text colour: bold reversed default text
  // becomes black on 15, not 8 on light grey.
  if (cell.bold && shown.foreground >= 0 && shown.foreground < 8) shown.foreground += 8;
  if (cell.reverse) std::swap(shown.foreground, shown.background);
  return shown;
}

// Enough for text between tags; quotes are left alone, so the result does not suit an attribute
// value.
std::string Escaped(char32_t character) {
  switch (character) {
    case U'&':
      return "&amp;";
    case U'<':
      return "&lt;";
    case U'>':
      return "&gt;";
    default:
      return Utf8(character);
  }
}

// Runs of one background become one rectangle each.
void DrawBackgrounds(const PtyTerminal& terminal, std::ostringstream& svg) {
  for (int row = 1; row <= terminal.rows(); ++row) {
    int start = 1;
    // Goes one column past the last so that the run still open at the edge is written too: 80
    // cells of one colour end at column 81 as a single rectangle 800 wide. The width is tested
    // before the cell is read, which keeps Cell inside the grid.
    for (int column = 2; column <= terminal.columns() + 1; ++column) {
      const int colour = SeenColours(terminal.Cell(start, row)).background;
      if (column <= terminal.columns() &&
          SeenColours(terminal.Cell(column, row)).background == colour) {
        continue;
      }
      svg << "<rect x=\"" << (start - 1) * kPictureCellWidth << "\" y=\""
          << (row - 1) * kPictureCellHeight << "\" width=\"" << (column - start) * kPictureCellWidth
          << "\" height=\"" << kPictureCellHeight << "\" fill=\"" << PictureColour(colour)
          << "\"/>\n";
      start = column;
    }
  }
}

// Every glyph stands at its own cell, whatever the font's advance; neighbours of one colour share
// a group.
void DrawGlyphs(const PtyTerminal& terminal, std::ostringstream& svg) {
  for (int row = 1; row <= terminal.rows(); ++row) {
    // Here kDefaultColor means that no group is open. It cannot clash with a cell's colour,
    // because SeenColours has already replaced the defaults.
    int open_colour = kDefaultColor;
    for (int column = 1; column <= terminal.columns(); ++column) {
      const TerminalCell cell = terminal.Cell(column, row);
      const int colour = SeenColours(cell).foreground;
      const bool visible = cell.character != U' ' && cell.character != U'\u00A0';
      // A blank closes the group as well, so two words of one colour get a group each.
      if (open_colour != kDefaultColor && (!visible || colour != open_colour)) {
        svg << "</g>\n";
        open_colour = kDefaultColor;
      }
      if (!visible) continue;
      if (open_colour == kDefaultColor) {
        svg << "<g fill=\"" << PictureColour(colour) << "\">";
        open_colour = colour;
      }
      // The y is that of the baseline, not the top of the cell: 15 in row 1, 35 in row 2.
      svg << "<text x=\"" << (column - 1) * kPictureCellWidth << "\" y=\""
          << row * kPictureCellHeight - kPictureBaselineGap << "\">" << Escaped(cell.character)
          << "</text>";
    }
    if (open_colour != kDefaultColor) svg << "</g>\n";
  }
}

void DrawCursor(const PtyTerminal& terminal, std::ostringstream& svg) {
  if (!terminal.cursor_visible()) return;
  const TerminalCell under = terminal.Cell(terminal.cursor_column(), terminal.cursor_row());
  const bool underline = terminal.cursor_shape() == CursorShape::kUnderline;
  // An underline is measured up from the bottom of the cell, so in row 6 it starts at 117; a block
  // or a bar takes the full height.
  const int height = underline ? 3 : kPictureCellHeight;
  svg << "<rect x=\"" << (terminal.cursor_column() - 1) * kPictureCellWidth << "\" y=\""
      << terminal.cursor_row() * kPictureCellHeight - height << "\" width=\""
      << (terminal.cursor_shape() == CursorShape::kBar ? 2 : kPictureCellWidth) << "\" height=\""
      << height << "\" fill=\"" << PictureColour(SeenColours(under).foreground)
      << "\" opacity=\"0.8\"/>\n";
}

}  // namespace

std::string PictureColour(int palette_index) {
  // Exactly room for "#", six digits and the terminating null; Rgb stays within 24 bits, so
  // nothing is cut off.
  char text[8];
  std::snprintf(text, sizeof text, "#%06X", Rgb(palette_index));
  return text;
}

std::string ScreenSvg(const PtyTerminal& terminal) {
  const int width = terminal.columns() * kPictureCellWidth;
  const int height = terminal.rows() * kPictureCellHeight;
  std::ostringstream svg;
  svg << "<!-- SPDX-License-Identifier: MIT -->\n";
  svg << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" << width << "\" height=\"" << height
      << "\" viewBox=\"0 0 " << width << " " << height << "\">\n"
      << "<g shape-rendering=\"crispEdges\">\n";
  // SVG paints in document order: glyphs must follow the backgrounds or be covered by them, and
  // the see-through cursor goes on top of both.
  DrawBackgrounds(terminal, svg);
  svg << "</g>\n<g font-family=\"'DejaVu Sans Mono', 'Liberation Mono', Consolas, monospace\" "
         "font-size=\"16.6\">\n";
  DrawGlyphs(terminal, svg);
  svg << "</g>\n";
  DrawCursor(terminal, svg);
  svg << "</svg>\n";
  return svg.str();
}
