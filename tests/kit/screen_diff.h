// Readable differences between two screens' cells, for test failure messages.
#pragma once

#include <cstdio>
#include <string>

#include "platform/console/screen.h"

// Each differing cell as "(column,row) got XX/AA want XX/AA", one a line; empty when equal.
inline std::string ScreenDiff(const Screen& actual, const Screen& expected) {
  std::string diff;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell got = actual.At(column, row);
      const Cell want = expected.At(column, row);
      if (got == want) continue;
      char line[64];
      std::snprintf(line, sizeof line, "(%d,%d) got %02X/%02X want %02X/%02X\n", column, row,
                    got.character, got.attribute, want.character, want.attribute);
      diff += line;
    }
  }
  return diff;
}
