/*
 * Opens a message window over a patterned screen and checks that its frame fits the text and that
 * closing it puts back the cells and the cursor. SetUp paints the pattern, gives the cursor
 * unusual settings and then takes the copies that ExpectAllPutBack compares with. The tests change
 * the cursor or the screen between opening and closing, or close twice, to show when the saved
 * state is used.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "kit/cursor.h"
#include "kit/message_window.h"
#include "kit/screen_write.h"
#include "platform/headless_console.h"
#include "tests/support/screen_picture.h"

namespace {

namespace console = platform::console;
using console::CharAt;
using console::RowText;

class MessageWindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    console::StartHeadless();
    // Covers all 25 rows of 80 cells. Since 80 is no multiple of 26 or 251, a row differs from the
    // one above it, so cells put back one row off would be noticed.
    for (int i = 0; i < 2000; ++i) {
      console::TheScreen().Cells[i] = {static_cast<std::uint8_t>('A' + i % 26),
                                       static_cast<std::uint8_t>(i % 251)};
    }
    kit::SetCursorPos(33, 22);
    kit::SetCursorShape(2, 5);
    kit::HideCursor();
    // Taken last, after the pattern and the cursor are set, because this is the state that closing
    // must bring back.
    before = console::TheScreen();
    cursorBefore = kit::GetCursor();
  }

  void ExpectAllPutBack() {
    EXPECT_TRUE(testsupport::SameScreen(console::TheScreen(), before));
    const kit::CursorInfo c = kit::GetCursor();
    EXPECT_EQ(c.Column, cursorBefore.Column);
    EXPECT_EQ(c.Row, cursorBefore.Row);
    EXPECT_EQ(c.TopLine, cursorBefore.TopLine);
    EXPECT_EQ(c.BottomLine, cursorBefore.BottomLine);
    EXPECT_EQ(c.Visible, cursorBefore.Visible);
  }

  console::Screen before;
  kit::CursorInfo cursorBefore{};
};

TEST_F(MessageWindowTest, GrowsWithItsTextAndPutsBackExactlyWhatWasUnderIt) {
  const std::string text = " Not enough memory to add record ";
  ASSERT_EQ(text.size(), 33u);
  kit::MessageWindow window;
  kit::OpenMessageWindow(window, 10, 21, 14, 4, 2, text);

  // The 33 characters and two side columns make 35 columns, 10 to 44, and the text row lies
  // between the two frame rows. The window is thus wider than the 14 passed as its right column.
  const testsupport::Area frame{10, 21, 44, 23};
  EXPECT_TRUE(testsupport::ShowsText(frame, R"(
╔═════════════════════════════════╗
║ Not enough memory to add record ║
╚═════════════════════════════════╝
)"));
  // Frame and inside yellow on red.
  EXPECT_TRUE(testsupport::ShowsAttrs(frame, {{'w', 0x4E}}, R"(
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
)"));
  // Columns and rows count from 1 but Cells from 0, so column 45 of row 22 is cell 21 * 80 + 44.
  EXPECT_EQ(CharAt(45, 22), before.Cells[21 * 80 + 44].Ch) << "nothing beyond the frame";

  // Gives the cursor another place and shape, and shows it, so that closing has something to undo.
  kit::SetCursorPos(1, 1);
  kit::SetCursorShape(0, 7);
  kit::CloseMessageWindow(window);
  ExpectAllPutBack();
}

TEST_F(MessageWindowTest, ShowsAtMost80CharactersAndKeepsToTheScreen) {
  // Of the 120 characters 80 are kept. They start in column 2, behind the frame, so 79 of them are
  // visible.
  const std::string text(120, 'm');
  kit::MessageWindow window;
  kit::OpenMessageWindow(window, 1, 23, 15, 4, 2, text);
  // The cut text does not run into the next row; the right end of the frame
  // lies off the screen.
  EXPECT_TRUE(testsupport::ShowsText(testsupport::Area{1, 23, 80, 25}, R"(
╔═══════════════════════════════════════════════════════════════════════════════
║mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm
╚═══════════════════════════════════════════════════════════════════════════════
)"));
  for (int column = 1; column <= 80; ++column) {
    ASSERT_EQ(CharAt(column, 22), before.Cells[21 * 80 + column - 1].Ch) << "row above untouched";
  }
  kit::CloseMessageWindow(window);
  ExpectAllPutBack();
}

TEST_F(MessageWindowTest, ClosingTwiceChangesNothingMore) {
  kit::MessageWindow window;
  kit::OpenMessageWindow(window, 10, 21, 14, 4, 2, " x ");
  kit::CloseMessageWindow(window);
  // Written where the window was: a second close that restored the saved cells again would wipe it
  // out.
  kit::WriteAt(10, 21, 7, 0, "changed");
  kit::CloseMessageWindow(window);
  EXPECT_EQ(RowText(21, 10, 7), "changed");
}

}  // namespace
