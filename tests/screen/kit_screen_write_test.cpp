#include <gtest/gtest.h>

#include <string>

#include "kit/cursor.h"
#include "kit/screen_write.h"
#include "platform/headless_console.h"

namespace {

namespace console = platform::console;
using console::AttrAt;
using console::CharAt;
using console::RowText;

class ScreenWrite : public ::testing::Test {
 protected:
  void SetUp() override { console::StartHeadless(); }
};

// The characters of one frame style in the order of FrameChars.
struct StyleCase {
  int Style;
  std::uint8_t TopLeft, TopRight, BottomLeft, BottomRight, Horizontal, Vertical, Separator,
      SeparatorLeft, SeparatorRight;
};

const StyleCase kStyles[] = {
    {0, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {1, 218, 191, 192, 217, 196, 179, 196, 195, 180},
    {2, 201, 187, 200, 188, 205, 186, 205, 204, 185},
    {3, 214, 183, 211, 189, 196, 186, 196, 199, 182},
    {4, 213, 184, 212, 190, 205, 179, 205, 198, 181},
    {5, ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '},
    {6, 218, 191, 192, 217, 196, 179, 196, 195, 180},
    {7, 201, 187, 200, 188, 205, 186, 205, 204, 185},
    {8, 214, 183, 211, 189, 196, 186, 196, 199, 182},
    {9, 213, 184, 212, 190, 205, 179, 205, 198, 181},
    {42, '*', '*', '*', '*', '*', '*', '*', ' ', ' '},
    {219, 219, 219, 219, 219, 219, 219, 219, ' ', ' '},
};

TEST_F(ScreenWrite, EveryFrameStyleDrawsItsCharactersAtCornersEdgesAndSeparator) {
  for (const StyleCase& c : kStyles) {
    SCOPED_TRACE("style " + std::to_string(c.Style));
    console::StartHeadless();
    // Dots mark the cells that the frame must leave alone.
    for (int row = 1; row <= 25; ++row) kit::WriteAt(1, row, 7, 0, std::string(80, '.'));
    kit::DrawBox(10, 5, 20, 9, 14, 1, c.Style);
    EXPECT_EQ(CharAt(10, 5), c.TopLeft);
    EXPECT_EQ(CharAt(20, 5), c.TopRight);
    EXPECT_EQ(CharAt(10, 9), c.BottomLeft);
    EXPECT_EQ(CharAt(20, 9), c.BottomRight);
    for (int column = 11; column <= 19; ++column) {
      EXPECT_EQ(CharAt(column, 5), c.Horizontal);
      EXPECT_EQ(CharAt(column, 9), c.Horizontal);
    }
    for (int row = 6; row <= 8; ++row) {
      EXPECT_EQ(CharAt(10, row), c.Vertical);
      EXPECT_EQ(CharAt(20, row), c.Vertical);
    }
    EXPECT_EQ(AttrAt(10, 5), 0x1E);
    EXPECT_EQ(AttrAt(20, 9), 0x1E);
    EXPECT_EQ(RowText(7, 11, 9), std::string(9, '.')) << "the inside stays untouched";
    EXPECT_EQ(CharAt(9, 5), '.');
    EXPECT_EQ(CharAt(21, 9), '.');
    EXPECT_EQ(CharAt(15, 10), '.') << "no shadow from the kit";

    kit::DrawHLine(11, 19, 7, 15, 1, c.Style);
    EXPECT_EQ(RowText(7, 11, 9), std::string(9, static_cast<char>(c.Separator)));
    EXPECT_EQ(AttrAt(11, 7), 0x1F);
    EXPECT_EQ(CharAt(10, 7), c.Vertical) << "the line keeps to its columns";

    const kit::FrameChars f = kit::FrameOf(c.Style);
    EXPECT_EQ(f.SeparatorLeft, c.SeparatorLeft);
    EXPECT_EQ(f.SeparatorRight, c.SeparatorRight);
  }
}

TEST_F(ScreenWrite, BoxWithClearedInside) {
  for (int row = 1; row <= 25; ++row) kit::WriteAt(1, row, 7, 0, std::string(80, '.'));
  kit::DrawBox(13, 5, 67, 7, 15, 1, 2, true);
  EXPECT_EQ(RowText(6, 13, 55), "\xBA" + std::string(53, ' ') + "\xBA");
  EXPECT_EQ(AttrAt(40, 6), 0x1F);
  EXPECT_EQ(CharAt(12, 6), '.');
  EXPECT_EQ(CharAt(68, 6), '.');
}

TEST_F(ScreenWrite, ReversedCornersDrawNothing) {
  kit::DrawBox(20, 5, 10, 9, 14, 1, 1);
  kit::DrawBox(10, 9, 20, 5, 14, 1, 1);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' '));
}

TEST_F(ScreenWrite, WriteAtPutsTextAndColoursWithoutMovingTheCursor) {
  kit::SetCursorPos(7, 3);
  kit::WriteAt(10, 4, 14, 1, "Hello");
  EXPECT_EQ(RowText(4, 9, 7), " Hello ");
  EXPECT_EQ(AttrAt(10, 4), 0x1E);
  EXPECT_EQ(AttrAt(14, 4), 0x1E);
  EXPECT_EQ(AttrAt(15, 4), 0x07);
  kit::WriteAt(1, 1, 15 + 128, 1, "B");
  EXPECT_EQ(AttrAt(1, 1), 0x9F) << "128 added to the foreground blinks";
  kit::WriteAttr(3, 1, 0x4E, "xy");
  EXPECT_EQ(AttrAt(4, 1), 0x4E);
  EXPECT_EQ(kit::GetCursor().Column, 7);
  EXPECT_EQ(kit::GetCursor().Row, 3);
}

TEST_F(ScreenWrite, TextPastColumn80GoesOnInTheNextRow) {
  kit::WriteAt(76, 3, 7, 0, "abcdefg");
  EXPECT_EQ(RowText(3, 76, 5), "abcde");
  EXPECT_EQ(RowText(4, 1, 3), "fg ");
}

TEST_F(ScreenWrite, TextStopsAtTheLastCellOfTheScreen) {
  kit::WriteAt(76, 25, 14, 1, "0123456789");
  EXPECT_EQ(RowText(25, 75, 6), " 01234");
  EXPECT_EQ(AttrAt(80, 25), 0x1E);
  EXPECT_EQ(RowText(1), std::string(80, ' ')) << "nothing wraps round to the top";
  EXPECT_EQ(AttrAt(1, 1), 0x07);
  kit::WriteAt(1, 26, 14, 1, "off");
  EXPECT_EQ(RowText(1), std::string(80, ' '));
}

TEST_F(ScreenWrite, ClearRect) {
  for (int row = 1; row <= 25; ++row) kit::WriteAt(1, row, 7, 0, std::string(80, '.'));
  kit::ClearRect(5, 3, 8, 4, 0, 7);
  EXPECT_EQ(RowText(3, 4, 6), ".    .");
  EXPECT_EQ(RowText(4, 4, 6), ".    .");
  EXPECT_EQ(RowText(5, 4, 6), "......");
  EXPECT_EQ(AttrAt(5, 3), 0x70);

  kit::ClearRect(1, 10, 80, 9, 0, 7);   // last row above the first
  kit::ClearRect(10, 10, 9, 12, 0, 7);  // last column left of the first
  EXPECT_EQ(RowText(9), std::string(80, '.'));
  EXPECT_EQ(RowText(10), std::string(80, '.'));

  kit::ClearRect(75, 24, 90, 30, 0, 7);  // off the screen: only its visible part
  EXPECT_EQ(RowText(25, 74, 7), ".      ");
}

// Prompt titles over a box from PromptLeft to PromptLeft + 54: the width
// counts both end columns of PromptLeft..PromptLeft + 55.
TEST_F(ScreenWrite, CentredWrites) {
  struct Case {
    int Left, Right;
    std::string Text;
    int StartsAt;
  };
  const Case cases[] = {
      {13, 13 + 55, "  No files  - enter filename  ", 13 + 13},
      {13, 13 + 55, "  Enter filename (or Esc)  ", 13 + 14},
      {13, 13 + 55, "  Directory of Files  ", 13 + 17},
      {11, 11 + 55, "  Directory of Files  ", 11 + 17},
      {13, 13 + 55, " press any key ... ", 13 + 18},
      {13, 13 + 55, std::string(47, 'S'), 17},
      {10, 14, "abcde", 10},  // as long as the width: at the left column
      {10, 14, "abcdefg", 10},
      {10, 14, "abcd", 10},   // (5 - 4) div 2 = 0
      {10, 14, "abc", 11},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Text);
    console::StartHeadless();
    kit::WriteCentred(c.Left, c.Right, 5, 14, 1, c.Text);
    const int length = static_cast<int>(c.Text.size());
    EXPECT_EQ(RowText(5, c.StartsAt, length), c.Text);
    EXPECT_EQ(CharAt(c.StartsAt - 1, 5), ' ');
    EXPECT_EQ(AttrAt(c.StartsAt - 1, 5), 0x07);
    EXPECT_EQ(AttrAt(c.StartsAt, 5), 0x1E);
  }
}

TEST_F(ScreenWrite, ClearScreenBlanksInLightGreyOnBlackAndHomesTheCursor) {
  kit::WriteAt(1, 1, 14, 1, std::string(2000, 'x'));
  kit::SetCursorPos(30, 12);
  kit::HideCursor();
  kit::ClearScreen();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(row), std::string(80, ' '));
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttrAt(column, row), 0x07);
  }
  EXPECT_EQ(kit::GetCursor().Column, 1);
  EXPECT_EQ(kit::GetCursor().Row, 1);
}

TEST(VideoSegment, FollowsTheDisplayOfTheConsole) {
  console::StartHeadless(/*monochrome=*/true);
  kit::ScreenWriteStartup();
  EXPECT_EQ(kit::VideoSegment(), 0xB000);
  EXPECT_TRUE(kit::Monochrome());
  console::StartHeadless(/*monochrome=*/false);
  kit::ScreenWriteStartup();
  EXPECT_EQ(kit::VideoSegment(), 0xB800);
  EXPECT_FALSE(kit::Monochrome());
  EXPECT_EQ(kit::ScreenRows(), 25);
}

}  // namespace
