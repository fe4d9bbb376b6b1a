// SPDX-License-Identifier: MIT
// The whole form through the window of a smaller terminal: at every key wait the cursor is in
// view, and so is the field being edited wherever it fits.
#include <set>
#include <string>
#include <utility>

#include "app/program_flow.h"
#include "app_test_support.h"
#include "console/pc_keys.h"

namespace {

class WindowTest : public AppTest {
 protected:
  // Walks every field with Down, typing the FTN field (28) full on the way, then leaves. A pause
  // before each key makes the program show the screen and wait.
  void WalkTheForm(GridSize terminal) {
    backend_.SetTerminalSize(terminal);
    for (int field = 1; field < 28; ++field) Down();
    for (int typed = 0; typed < 63; ++typed) {  // typed full, it moves on to field 29
      backend_.AddPause();
      backend_.AddOrdinary('2');
    }
    for (int field = 29; field <= 34; ++field) Down();
    backend_.AddPause();
    backend_.AddOrdinary(pc_key::kEsc);
    backend_.OnWait([this](auto) { CheckWindow(); });
    try {
      RunVorn();
    } catch (const ProgramEnded&) {
    }
  }

  void Down() {
    backend_.AddPause();
    backend_.AddExtended(pc_key::kDown);
  }

  void CheckWindow() {
    const Screen& screen = backend_.LastShown();
    const ScreenWindow& window = backend_.LastWindow();
    const FieldExtent& field = screen.field;
    SCOPED_TRACE(testing::Message()
                 << "cursor " << screen.CursorColumn() << "," << screen.CursorRow() << ", field at "
                 << field.column << "," << field.row);
    ASSERT_TRUE(window.usable);
    if (!screen.CursorVisible()) {
      EXPECT_EQ(std::pair(window.origin_column, window.origin_row), std::pair(1, 1));
      return;
    }
    EXPECT_TRUE(window.Shows(screen.CursorColumn(), screen.CursorRow()));
    if (field.width == 0) return;
    fields_seen_.insert(std::pair(field.column, field.row));
    if (field.width <= window.columns) {
      EXPECT_TRUE(window.Shows(field.column, field.row));
      EXPECT_TRUE(window.Shows(field.column + field.width - 1, field.row));
    }
    origins_.insert(std::pair(window.origin_column, window.origin_row));
  }

  std::set<std::pair<int, int>> fields_seen_;
  std::set<std::pair<int, int>> origins_;
};

TEST_F(WindowTest, In80x24EveryFieldIsEditedWithRows1To24InView) {
  WalkTheForm({80, 24});
  EXPECT_EQ(fields_seen_.size(), 34u);
  EXPECT_EQ(origins_, (std::set<std::pair<int, int>>{{1, 1}}));
}

TEST_F(WindowTest, SmallerWindowsFollowEveryField) {
  for (const GridSize terminal : {GridSize{60, 20}, GridSize{40, 10}}) {
    SCOPED_TRACE(testing::Message() << terminal.columns << " x " << terminal.rows);
    SetUp();
    fields_seen_.clear();
    origins_.clear();
    WalkTheForm(terminal);
    EXPECT_EQ(fields_seen_.size(), 34u);
    EXPECT_GT(origins_.size(), 2u);
    // The modem speed's right marker is the screen's column 78: the window reaches it.
    EXPECT_TRUE(origins_.contains(std::pair(79 - terminal.columns, 1)) ||
                origins_.contains(std::pair(79 - terminal.columns, 3)));
  }
}

}  // namespace
