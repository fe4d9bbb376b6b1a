/*
 * Centres the screen in the terminal, or gives a one-line notice when either dimension is too
 * small.
 */
#include "platform/terminal/terminal_layout.h"

#include <algorithm>

#include "platform/console/screen.h"

TerminalLayout LayoutFor(int columns, int rows, const TerminalTexts& texts) {
  TerminalLayout layout;
  if (columns >= kScreenColumns && rows >= kScreenRows) {
    layout.fits = true;
    layout.left = (columns - kScreenColumns) / 2;
    layout.top = (rows - kScreenRows) / 2;
    return layout;
  }
  layout.notice = texts.too_small(columns, rows, kScreenColumns, kScreenRows);
  // Without the max, a negative width would convert to a huge size and cut nothing.
  layout.notice.resize(std::min<std::size_t>(layout.notice.size(), std::max(columns, 0)));
  return layout;
}
