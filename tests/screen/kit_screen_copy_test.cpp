/*
 * Checks that screen cells copied into a caller's byte block and back are unchanged, and that a
 * cursor record brings back place, shape and visibility. The copy tests fill the screen with a
 * pattern, save it, spoil the screen and restore it, so that unchanged cells can only come from
 * the block. The block must hold two bytes for each cell copied.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kit/cursor.h"
#include "kit/screen_copy.h"
#include "kit/screen_write.h"
#include "platform/headless_console.h"
#include "tests/support/screen_picture.h"

namespace {

namespace console = platform::console;

// Every cell different from its neighbours, in character and attribute.
void FillPattern() {
  // Both bytes wrap at 256. Neighbours in a row differ by 7 and 13, and cells one row apart by 48
  // and 16, so a copy shifted by a cell or a row does not match.
  for (int i = 0; i < 2000; ++i) {
    console::TheScreen().Cells[i] = {static_cast<std::uint8_t>(i * 7),
                                     static_cast<std::uint8_t>(i * 13 + 1)};
  }
}

TEST(ScreenCopy, WholeScreenRoundTrip) {
  console::StartHeadless();
  ASSERT_EQ(kit::ScreenBytes(), 25u * 160u);
  ASSERT_EQ(kit::ScreenCells(), 2000u);
  FillPattern();
  const console::Screen before = console::TheScreen();
  std::vector<std::uint8_t> block(kit::ScreenBytes());
  kit::SaveScreen(block.data(), kit::ScreenCells());
  // Two bytes a cell, character first, as in video memory.
  EXPECT_EQ(block[2 * 81], console::CharAt(2, 2));
  // Cell (2, 2) has index 80 + 1 = 81, so its character is byte 162 and its attribute byte 163.
  EXPECT_EQ(block[2 * 81 + 1], console::AttrAt(2, 2));

  kit::ClearScreen();
  kit::DrawBox(1, 1, 80, 25, 14, 1, 2, true);
  kit::RestoreScreen(block.data(), kit::ScreenCells());
  EXPECT_TRUE(testsupport::SameScreen(console::TheScreen(), before));
}

TEST(ScreenCopy, PartialCopyTouchesOnlyTheFirstCells) {
  console::StartHeadless();
  FillPattern();
  // Exactly one row: 80 cells of two bytes.
  std::vector<std::uint8_t> block(2 * 80, 0xEE);
  kit::SaveScreen(block.data(), 80);
  kit::ClearScreen();
  kit::RestoreScreen(block.data(), 80);
  // The last cell copied, index 79, has its pattern back. The next one, the first of row 2, stays
  // as ClearScreen left it.
  EXPECT_EQ(console::CharAt(80, 1), static_cast<std::uint8_t>(79 * 7));
  EXPECT_EQ(console::CharAt(1, 2), ' ');
  EXPECT_EQ(console::AttrAt(1, 2), 0x07);
}

TEST(Cursor, ShapeShowsHideAndRestore) {
  console::StartHeadless();
  kit::SetCursorPos(12, 7);
  kit::HideCursor();
  const kit::CursorInfo saved = kit::GetCursor();
  EXPECT_FALSE(saved.Visible);

  kit::SetCursorShape(0, 7);
  kit::SetCursorPos(1, 25);
  const kit::CursorInfo now = kit::GetCursor();
  EXPECT_TRUE(now.Visible) << "setting the shape shows the cursor";
  EXPECT_EQ(now.TopLine, 0);
  EXPECT_EQ(now.BottomLine, 7);
  EXPECT_EQ(console::TheScreen().TheCursor.Row, 25);

  // The record was taken while the cursor was hidden, so restoring it must hide the cursor again
  // even though the shape is restored too.
  kit::RestoreCursor(saved);
  const kit::CursorInfo back = kit::GetCursor();
  EXPECT_EQ(back.Column, 12);
  EXPECT_EQ(back.Row, 7);
  EXPECT_EQ(back.TopLine, saved.TopLine);
  EXPECT_EQ(back.BottomLine, saved.BottomLine);
  EXPECT_FALSE(back.Visible);
  kit::ShowCursor();
  EXPECT_TRUE(kit::GetCursor().Visible);
}

}  // namespace
