#include "platform/console/program_end.h"

#include <cstdlib>

#include "platform/console/console.h"
#include "platform/console/cp866_glyphs.h"
#include "platform/console/io_error.h"

namespace {

bool IsBlank(const Cell& cell) { return cell.character == glyph::kBlank || cell.character == 0; }

}  // namespace

std::string ScreenWords(const Screen& screen, std::uint8_t& attribute) {
  int last_row = 0;
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (!IsBlank(screen.At(column, row))) last_row = row;
    }
  }
  std::string words;
  bool attribute_taken = false;
  for (int row = 1; row <= last_row; ++row) {
    int last_column = 0;
    for (int column = 1; column <= kScreenColumns; ++column) {
      if (IsBlank(screen.At(column, row))) continue;
      last_column = column;
      if (!attribute_taken) attribute = screen.At(column, row).attribute;
      attribute_taken = true;
    }
    for (int column = 1; column <= last_column; ++column) {
      const std::uint8_t character = screen.At(column, row).character;
      words.push_back(static_cast<char>(character == 0 ? glyph::kBlank : character));
    }
    words.push_back('\n');
  }
  return words;
}

void EndProgram(const Ending& ending) {
  if (Console.backend != nullptr) Console.backend->Finish(ending, Console.screen);
  std::exit(ending.exit_code);
}

void ExitProgram(int exit_code) {
  Ending ending;
  ending.exit_code = exit_code;
  ending.words = ScreenWords(Console.screen, ending.attribute);
  EndProgram(ending);
}

void BreakProgram() {
  // Written past any pending error: this is the console's own word, not the program's text.
  const auto saved_error = IoError.pending;
  IoError.pending = kNoIoError;
  WriteLine(String255::FromBytes("^C"));
  IoError.pending = saved_error;
  EndProgram({.exit_code = 255, .words = "^C\n"});
}
