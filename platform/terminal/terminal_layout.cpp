#include "platform/terminal/terminal_layout.h"

#include <algorithm>

#include "platform/console/screen.h"

TerminalLayout LayoutFor(int columns, int rows) {
  TerminalLayout layout;
  if (columns >= kScreenColumns && rows >= kScreenRows) {
    layout.fits = true;
    layout.left = (columns - kScreenColumns) / 2;
    layout.top = (rows - kScreenRows) / 2;
    return layout;
  }
  layout.notice = "The form needs a terminal of " + std::to_string(kScreenColumns) + " x " +
                  std::to_string(kScreenRows) + "; this one is " + std::to_string(columns) + " x " +
                  std::to_string(rows) + ".";
  layout.notice.resize(std::min<std::size_t>(layout.notice.size(), std::max(columns, 0)));
  return layout;
}
