// SPDX-License-Identifier: MIT
// The screen picture: SVG of what the terminal shows, and the picture of the form for the
// README, which tools/make-form-picture asks for by naming a file in VORN_FORM_PICTURE.
#include "screen_picture.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "form_screen.h"
#include "pty/pty_terminal.h"
#include "record_bytes.h"
#include "support/temp_directory.h"
#include "vorn_session.h"

namespace {

TEST(ScreenPictureTest, DrawsEveryCellInTheColoursItIsSeenIn) {
  TempDirectory directory;
  ProgramRun run;
  run.arguments = {
      "/bin/sh", "-c",
      "printf '\\033[1;33;44mA<\\033[0m\\033[2;3H\\033[7mR\\033[0m\\033[?25l'; read x"};
  run.directory = directory.path();
  PtyTerminal terminal(run);
  ASSERT_TRUE(
      terminal.WaitFor("the coloured cells and the cursor hidden", [](const PtyTerminal& shown) {
        return shown.Row(2).find('R') != std::string::npos && !shown.cursor_visible();
      }));
  const std::string svg = ScreenSvg(terminal);

  EXPECT_NE(svg.find("width=\"800\" height=\"500\""), std::string::npos) << svg;
  // Bold yellow on blue: the two cells share one background and one run of text.
  EXPECT_NE(svg.find("<rect x=\"0\" y=\"0\" width=\"20\" height=\"20\" fill=\"#0000AA\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<g fill=\"#FFFF55\"><text x=\"0\" y=\"15\">A</text>"
                     "<text x=\"10\" y=\"15\">&lt;</text></g>"),
            std::string::npos)
      << svg;
  // Reverse video: the terminal's light grey behind black.
  EXPECT_NE(svg.find("<rect x=\"20\" y=\"20\" width=\"10\" height=\"20\" fill=\"#AAAAAA\"/>"),
            std::string::npos);
  EXPECT_NE(svg.find("<g fill=\"#000000\"><text x=\"20\" y=\"35\">R</text></g>"),
            std::string::npos);
  terminal.Press(Key::kEnter);
  ASSERT_TRUE(terminal.WaitForExit());
}

class FormPictureTest : public VornTest {};

TEST_F(FormPictureTest, PicturesTheFormOfAFirstRun) {
  PtyTerminal vorn(Vorn());
  ASSERT_TRUE(WaitForForm(vorn));
  std::vector<std::string> rows = ExpectedFormRows(FormValues{});
  PutMarkers(rows, 39, 6, 21, "■", "■");
  ASSERT_TRUE(vorn.WaitFor("the whole form",
                           [&](const PtyTerminal& shown) { return ShownRows(shown) == rows; }));
  ASSERT_TRUE(vorn.WaitForCursor(40, 6, CursorShape::kUnderline));
  const std::string svg = ScreenSvg(vorn);

  EXPECT_NE(svg.find("<text x=\"220\" y=\"55\">З</text>"), std::string::npos);  // the title
  EXPECT_NE(svg.find("fill=\"#0000AA\""), std::string::npos);                   // the blue panel
  EXPECT_NE(svg.find("fill=\"#AAAAAA\""), std::string::npos);  // the grey title box
  EXPECT_NE(svg.find("fill=\"#55FF55\""), std::string::npos);  // the light green clock
  const char* wanted = std::getenv("VORN_FORM_PICTURE");
  WriteFileBytes(wanted != nullptr ? std::string(wanted) : PathOf("form.svg"), svg);

  vorn.Press(Key::kEsc);
  ASSERT_TRUE(vorn.WaitForExit());
}

}  // namespace
