/*
 * Draws text, boxes, lines and cleared areas on a headless screen and compares the cells with
 * pictures of characters and of colours. Most drawing tests first cover the screen with dots, so
 * that a cell which should have been left alone shows up if it was touched. Columns and rows count
 * from 1, and a colour pair is checked as one attribute byte with the background in the high four
 * bits. The frame styles run as a parameterised test, the centred texts as a table inside one
 * test.
 */
#include <gtest/gtest.h>

#include <string>

#include "kit/cursor.h"
#include "kit/screen_write.h"
#include "platform/headless_console.h"
#include "tests/support/screen_picture.h"

namespace {

namespace console = platform::console;
using console::AttrAt;
using console::RowText;

class ScreenWrite : public ::testing::Test {
 protected:
  void SetUp() override { console::StartHeadless(); }
};

// Dots mark the cells that a drawing must leave alone.
void FillWithDots() {
  // Colour 7 on 0 is attribute 0x07, the one that a dot stands for in the colour pictures.
  for (int row = 1; row <= 25; ++row) kit::WriteAt(1, row, 7, 0, std::string(80, '.'));
}

// A frame style: the box DrawBox(10, 5, 20, 9) draws in it, seen from
// column 9, row 4 to column 21, row 10, the line DrawHLine(11, 19, 7) then
// draws across it (row 7, columns 10 to 20), and the separator ends it gives.
struct StyleCase {
  const char* What;
  int Style;
  const char* Box;
  // Holds both sides of the box as well as the line, since the picture covers columns 10 to 20
  // while the line is drawn from 11 to 19.
  const char* Line;
  // Compared with what FrameOf gives, because neither DrawBox nor DrawHLine puts the separator
  // ends on the screen here.
  const char* SeparatorLeft;
  const char* SeparatorRight;
};

// PrintToStringParamName takes the test's name from this text, so What may hold only letters,
// digits and underscores and must differ from case to case.
void PrintTo(const StyleCase& c, std::ostream* os) { *os << c.What; }

// Blanks replace the dots along the edge, so even this frame can be told from no frame at all; the
// dots inside must stay.
constexpr const char* kBlankBox = R"(
.............
.           .
. ......... .
. ......... .
. ......... .
.           .
.............
)";

constexpr const char* kSingleBox = R"(
.............
.┌─────────┐.
.│.........│.
.│.........│.
.│.........│.
.└─────────┘.
.............
)";

constexpr const char* kDoubleBox = R"(
.............
.╔═════════╗.
.║.........║.
.║.........║.
.║.........║.
.╚═════════╝.
.............
)";

constexpr const char* kDoubleSidesBox = R"(
.............
.╓─────────╖.
.║.........║.
.║.........║.
.║.........║.
.╙─────────╜.
.............
)";

constexpr const char* kDoubleTopAndBottomBox = R"(
.............
.╒═════════╕.
.│.........│.
.│.........│.
.│.........│.
.╘═════════╛.
.............
)";

// Code 42 is the asterisk, and it serves for corners and sides alike.
constexpr const char* kStarBox = R"(
.............
.***********.
.*.........*.
.*.........*.
.*.........*.
.***********.
.............
)";

// Code 219 is the full block in the PC character set.
constexpr const char* kBlockBox = R"(
.............
.███████████.
.█.........█.
.█.........█.
.█.........█.
.███████████.
.............
)";

// Frame in f (yellow on blue), inside and outside untouched; the line in l
// (white on blue).
const testsupport::AttrLegend kFrameColours = {{'f', 0x1E}, {'l', 0x1F}, {'.', 0x07}};

// One colour picture serves all the styles, because the style changes the characters and not the
// cells that are coloured.
constexpr const char* kBoxColours = R"(
.............
.fffffffffff.
.f.........f.
.f.........f.
.f.........f.
.fffffffffff.
.............
)";

class FrameStyle : public ::testing::TestWithParam<StyleCase> {
 protected:
  void SetUp() override { console::StartHeadless(); }
};

TEST_P(FrameStyle, DrawsItsCharactersAtCornersEdgesAndSeparator) {
  const StyleCase& c = GetParam();
  FillWithDots();
  // The inside is not cleared without the last argument, so the dots within the frame remain.
  kit::DrawBox(10, 5, 20, 9, 14, 1, c.Style);
  const testsupport::Area around{9, 4, 21, 10};  // no shadow from the kit below
  EXPECT_TRUE(testsupport::ShowsText(around, c.Box));
  EXPECT_TRUE(testsupport::ShowsAttrs(around, kFrameColours, kBoxColours));

  kit::DrawHLine(11, 19, 7, 15, 1, c.Style);
  const testsupport::Area row7{10, 7, 20, 7};  // the line keeps to its columns
  EXPECT_TRUE(testsupport::ShowsText(row7, c.Line));
  // The f at each end shows that the line left the box's sides in their own colours.
  EXPECT_TRUE(testsupport::ShowsAttrs(row7, kFrameColours, "flllllllllf"));

  // Asked for by style number, so that the codes which DrawBox uses and those given to callers are
  // checked for the same style.
  const kit::FrameChars f = kit::FrameOf(c.Style);
  EXPECT_EQ(testsupport::GlyphOf(f.SeparatorLeft), c.SeparatorLeft);
  EXPECT_EQ(testsupport::GlyphOf(f.SeparatorRight), c.SeparatorRight);
}

// Styles 5 to 9 repeat 0 to 4, as a remainder by 5 would give. 42 and 219 show the other kind,
// where the number is itself the character drawn and the separator ends are blank.
INSTANTIATE_TEST_SUITE_P(
    Styles, FrameStyle,
    ::testing::Values(
        StyleCase{"Style0Blank", 0, kBlankBox, "           ", " ", " "},
        StyleCase{"Style1Single", 1, kSingleBox, "│─────────│", "├", "┤"},
        StyleCase{"Style2Double", 2, kDoubleBox, "║═════════║", "╠", "╣"},
        StyleCase{"Style3DoubleSides", 3, kDoubleSidesBox, "║─────────║", "╟", "╢"},
        StyleCase{"Style4DoubleTopAndBottom", 4, kDoubleTopAndBottomBox, "│═════════│", "╞", "╡"},
        StyleCase{"Style5AsStyle0", 5, kBlankBox, "           ", " ", " "},
        StyleCase{"Style6AsStyle1", 6, kSingleBox, "│─────────│", "├", "┤"},
        StyleCase{"Style7AsStyle2", 7, kDoubleBox, "║═════════║", "╠", "╣"},
        StyleCase{"Style8AsStyle3", 8, kDoubleSidesBox, "║─────────║", "╟", "╢"},
        StyleCase{"Style9AsStyle4", 9, kDoubleTopAndBottomBox, "│═════════│", "╞", "╡"},
        StyleCase{"Style42DrawsItsOwnCode", 42, kStarBox, "***********", " ", " "},
        StyleCase{"Style219DrawsItsOwnCode", 219, kBlockBox, "███████████", " ", " "}),
    ::testing::PrintToStringParamName());

TEST_F(ScreenWrite, BoxWithClearedInside) {
  FillWithDots();
  // With rows 5 to 7 the inside is the single row 6. The last argument turns its dots into blanks,
  // and they take the box's colours too.
  kit::DrawBox(13, 5, 67, 7, 15, 1, 2, true);
  const testsupport::Area around{12, 4, 68, 8};
  EXPECT_TRUE(testsupport::ShowsText(around, R"(
.........................................................
.╔═════════════════════════════════════════════════════╗.
.║                                                     ║.
.╚═════════════════════════════════════════════════════╝.
.........................................................
)"));
  EXPECT_TRUE(testsupport::ShowsAttrs(around, {{'w', 0x1F}, {'.', 0x07}}, R"(
.........................................................
.wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.
.wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.
.wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww.
.........................................................
)"));
}

TEST_F(ScreenWrite, ReversedCornersDrawNothing) {
  // The first call has its right column left of the left one, the second its bottom row above the
  // top one. The screen is blank at this point, so any character drawn would be seen.
  kit::DrawBox(20, 5, 10, 9, 14, 1, 1);
  kit::DrawBox(10, 9, 20, 5, 14, 1, 1);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowText(row), std::string(80, ' '));
}

TEST_F(ScreenWrite, WriteAtPutsTextAndColoursWithoutMovingTheCursor) {
  kit::SetCursorPos(7, 3);
  kit::WriteAt(10, 4, 14, 1, "Hello");
  // Reads one column before and one after the word, to show that it starts and ends where it
  // should.
  EXPECT_EQ(RowText(4, 9, 7), " Hello ");
  EXPECT_EQ(AttrAt(10, 4), 0x1E);
  EXPECT_EQ(AttrAt(14, 4), 0x1E);
  EXPECT_EQ(AttrAt(15, 4), 0x07);
  kit::WriteAt(1, 1, 15 + 128, 1, "B");
  // 15 + 128 is 0x8F, whose top bit is the blink bit; with background 1 that makes 0x9F.
  EXPECT_EQ(AttrAt(1, 1), 0x9F) << "128 added to the foreground blinks";
  // Takes a finished attribute byte instead of two colours. The y lands in column 4, which is the
  // cell checked.
  kit::WriteAttr(3, 1, 0x4E, "xy");
  EXPECT_EQ(AttrAt(4, 1), 0x4E);
  EXPECT_EQ(kit::GetCursor().Column, 7);
  EXPECT_EQ(kit::GetCursor().Row, 3);
}

TEST_F(ScreenWrite, TextPastColumn80GoesOnInTheNextRow) {
  // Columns 76 to 80 take five characters, and the other two open row 4.
  kit::WriteAt(76, 3, 7, 0, "abcdefg");
  EXPECT_EQ(RowText(3, 76, 5), "abcde");
  EXPECT_EQ(RowText(4, 1, 3), "fg ");
}

TEST_F(ScreenWrite, TextStopsAtTheLastCellOfTheScreen) {
  // Only five cells are left from here to the end of the screen, so 5 to 9 are dropped.
  kit::WriteAt(76, 25, 14, 1, "0123456789");
  EXPECT_EQ(RowText(25, 75, 6), " 01234");
  EXPECT_EQ(AttrAt(80, 25), 0x1E);
  EXPECT_EQ(RowText(1), std::string(80, ' ')) << "nothing wraps round to the top";
  EXPECT_EQ(AttrAt(1, 1), 0x07);
  // Row 26 begins behind the last cell, so nothing may be written, neither there nor at the top.
  kit::WriteAt(1, 26, 14, 1, "off");
  EXPECT_EQ(RowText(1), std::string(80, ' '));
}

TEST_F(ScreenWrite, ClearRect) {
  FillWithDots();
  kit::ClearRect(5, 3, 8, 4, 0, 7);
  const testsupport::Area around{4, 2, 9, 5};
  EXPECT_TRUE(testsupport::ShowsText(around, R"(
......
.    .
.    .
......
)"));
  EXPECT_TRUE(testsupport::ShowsAttrs(around, {{'g', 0x70}, {'.', 0x07}}, R"(
......
.gggg.
.gggg.
......
)"));

  kit::ClearRect(1, 10, 80, 9, 0, 7);   // last row above the first
  kit::ClearRect(10, 10, 9, 12, 0, 7);  // last column left of the first
  EXPECT_EQ(RowText(9), std::string(80, '.'));
  EXPECT_EQ(RowText(10), std::string(80, '.'));

  // The visible part is columns 75 to 80 of rows 24 and 25. Column 74 keeps its dot, and the six
  // cells after it are blank.
  kit::ClearRect(75, 24, 90, 30, 0, 7);  // off the screen: only its visible part
  EXPECT_EQ(RowText(25, 74, 7), ".      ");
}

// Prompt titles over a box from PromptLeft to PromptLeft + 54: the width
// counts both end columns of PromptLeft..PromptLeft + 55. Each picture is
// row 5 from the column before Left to two columns after Right, on a row of
// dots; y marks the text's colours (yellow on blue).
struct CentredCase {
  // Both columns belong to the field, so its width is Right - Left + 1.
  int Left, Right;
  std::string Text;
  const char* Row;
  const char* Colours;
};

void PrintTo(const CentredCase& c, std::ostream* os) { *os << '"' << c.Text << '"'; }

TEST_F(ScreenWrite, CentredWrites) {
  // The text starts at Left + (width - length) div 2. In the first case that is 13 + (56 - 30) div
  // 2 = 26, and as the picture begins at column 12, 14 dots come before it. An odd remainder goes
  // to the right: 47 characters leave 9 columns, 4 before and 5 after. A text longer than the
  // field is not cut but starts at Left and runs past Right, as "abcdefg" does.
  const CentredCase cases[] = {
      {13, 13 + 55, "  No files  - enter filename  ",
       "..............  No files  - enter filename  ...............",
       "..............yyyyyyyyyyyyyyyyyyyyyyyyyyyyyy..............."},
      {13, 13 + 55, "  Enter filename (or Esc)  ",
       "...............  Enter filename (or Esc)  .................",
       "...............yyyyyyyyyyyyyyyyyyyyyyyyyyy................."},
      {13, 13 + 55, "  Directory of Files  ",
       "..................  Directory of Files  ...................",
       "..................yyyyyyyyyyyyyyyyyyyyyy..................."},
      {11, 11 + 55, "  Directory of Files  ",
       "..................  Directory of Files  ...................",
       "..................yyyyyyyyyyyyyyyyyyyyyy..................."},
      {13, 13 + 55, " press any key ... ",
       "................... press any key ... .....................",
       "...................yyyyyyyyyyyyyyyyyyy....................."},
      {13, 13 + 55, std::string(47, 'S'),
       ".....SSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSSS.......",
       ".....yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy......."},
      {10, 14, "abcde", ".abcde..", ".yyyyy.."},  // as long as the width: at the left column
      {10, 14, "abcdefg", ".abcdefg", ".yyyyyyy"},
      {10, 14, "abcd", ".abcd...", ".yyyy..."},  // (5 - 4) div 2 = 0
      {10, 14, "abc", "..abc...", "..yyy..."},
  };
  for (const CentredCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c));
    console::StartHeadless();
    // The dots have to be laid again for each case, or the text of the one before could remain in
    // the row.
    FillWithDots();
    kit::WriteCentred(c.Left, c.Right, 5, 14, 1, c.Text);
    const testsupport::Area row5{c.Left - 1, 5, c.Right + 2, 5};
    EXPECT_TRUE(testsupport::ShowsText(row5, c.Row));
    EXPECT_TRUE(testsupport::ShowsAttrs(row5, {{'y', 0x1E}, {'.', 0x07}}, c.Colours));
  }
}

TEST_F(ScreenWrite, ClearScreenBlanksInLightGreyOnBlackAndHomesTheCursor) {
  // One write of 2000 characters fills the whole screen, because text runs on from row to row.
  kit::WriteAt(1, 1, 14, 1, std::string(2000, 'x'));
  kit::SetCursorPos(30, 12);
  kit::HideCursor();
  kit::ClearScreen();
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(RowText(row), std::string(80, ' '));
    // Asserts, so that a wrong colour stops at the first cell instead of being reported for up to
    // 2000.
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(AttrAt(column, row), 0x07);
  }
  EXPECT_EQ(kit::GetCursor().Column, 1);
  EXPECT_EQ(kit::GetCursor().Row, 1);
}

// The kit takes the kind of display at its startup, so ScreenWriteStartup has to follow each
// StartHeadless. B000 is the segment of monochrome text memory and B800 that of colour text
// memory.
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
