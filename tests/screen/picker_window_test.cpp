/*
 * Draws the picker's window from a hand-filled PickerState and compares the text and colours on
 * the console with pictures, without running the dialog or reading a key. A test changes the
 * shared Options first, then calls Layout, which turns them into the window's edges, fills in a
 * title, counters or fake entries, and then draws: DrawFrame, DrawHeader where it is wanted, and
 * GoFirst for the list. Options must be set before Layout, because the drawing works from the
 * geometry stored in the state. The console and Options outlive a single drawing, so a test that
 * draws several windows starts a blank console between them.
 */
#include "picker/window.h"

#include <gtest/gtest.h>

#include <string>

#include "picker/options.h"
#include "picker/paging.h"
#include "platform/headless_console.h"
#include "tests/support/picker_fixture.h"
#include "tests/support/screen_picture.h"

namespace {

using picker::Options;
using picker::PickerState;
using platform::console::AttrAt;
using platform::console::RowText;
using testsupport::Area;
using testsupport::ShowsAttrs;
using testsupport::ShowsText;

constexpr std::uint8_t kKey = 0x1E;  // yellow on blue

// The keys of the attribute pictures: the picker's, and the blank screen
// around.
const testsupport::AttrLegend kColours = [] {
  // Works on a copy, so the legend shared with the other tests stays as it is. 0x07, light grey on
  // black, is the colour of cells no window has touched.
  testsupport::AttrLegend legend = testsupport::kPickerColours;
  legend.push_back({'.', 0x07});
  return legend;
}();

// The top of the default long-form window: border, header and separator.
constexpr Area kLongHead{13, 5, 67, 9};

// Holds the state that is drawn. SetUp starts the picker anew for each test, which matters because
// many tests change the global Options.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::StartPicker(); }

  // The window of the current options in the given form.
  void Layout(bool longForm) {
    st.LongForm = longForm;
    // The long form has one entry to a row. Both fields must be set before ComputeLayout, since
    // the window's width follows from them.
    st.Columns = std::uint8_t(longForm ? 1 : Options.ShortColumns);
    picker::ComputeLayout(st);
  }

  // The header joins the two parts as they stand, so a directory has to bring its own trailing
  // backslash: "C:\DATA\" and "*.HHG" give C:\DATA\*.HHG.
  void Title(std::string_view directory, std::string_view mask) {
    platform::Assign(st.Directory, directory);
    platform::Assign(st.NameMask, mask);
  }

  // Sets the numbers alone, with no entries behind them, which is enough for the header. count
  // includes the directories; the header shows the difference.
  void Counters(int count, int dirs, int bytes) {
    st.Count = std::uint16_t(count);
    st.DirCount = std::uint16_t(dirs);
    st.TotalBytes = bytes;
  }

  // The text of the short-form cell of a name.
  static std::string ShortCell(const std::string& name) {
    // Makes 14 cells: a blank, the name filled up to 12, and a blank. The name may have at most 12
    // characters, because the subtraction is unsigned and would wrap to a huge length.
    return " " + name + std::string(12 - name.size(), ' ') + " ";
  }

  PickerState st;
};

TEST_F(WindowTest, LongFormHeaderPositions) {
  Layout(true);
  Title("C:\\DATA\\", "*.HHG");
  Counters(14, 4, 12345);
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  // Of 14 entries 4 are directories, so 10 files are shown. The total is set against the right
  // edge, with one blank before the border.
  EXPECT_TRUE(ShowsText(kLongHead, R"(
┌─────────────────────────────────────────────────────┐
│ F1 Help           ◄┘ Select            Space Toggle │
│ C:\DATA\*.HHG                                       │
│ Matching files: 10               Total bytes: 12345 │
├─────────────────────────────────────────────────────┤
)"));
  // Just the key labels F1, ◄┘ and Space are in the key colour; the words that explain them keep
  // the colour of the frame.
  EXPECT_TRUE(ShowsAttrs(kLongHead, kColours, R"(
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
ffkkffffffffffffffffkkfffffffffffffffffffkkkkkfffffffff
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
)"));
}

TEST_F(WindowTest, HintsFollowTheirOptions) {
  Options.HelpEnabled = 0;
  Options.ToggleEnabled = 0;
  Layout(true);
  Title("C:\\", "*.HHG");
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  // The Enter hint stays at column 33, where it also stands between the other two, so dropping a
  // hint does not move it.
  EXPECT_TRUE(ShowsText(Area{13, 6, 67, 6}, R"(
│                   ◄┘ Select                         │
)"));
}

TEST_F(WindowTest, FrameAndSeparator) {
  Layout(true);
  picker::DrawFrame(st);
  // With a cell round the right and the bottom: style 1 draws no shadow.
  const Area around{13, 5, 68, 19};
  // The default window takes rows 5 to 18: the border, three header rows, the separator, eight
  // list rows and the border. Row 19 and column 68 must stay blank.
  EXPECT_TRUE(ShowsText(around, R"(
┌─────────────────────────────────────────────────────┐
│                                                     │
│                                                     │
│                                                     │
├─────────────────────────────────────────────────────┤
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
└─────────────────────────────────────────────────────┘

)"));
  // Header rows in the frame colours, list rows in the list colours.
  EXPECT_TRUE(ShowsAttrs(around, kColours, R"(
fffffffffffffffffffffffffffffffffffffffffffffffffffffff.
fffffffffffffffffffffffffffffffffffffffffffffffffffffff.
fffffffffffffffffffffffffffffffffffffffffffffffffffffff.
fffffffffffffffffffffffffffffffffffffffffffffffffffffff.
fffffffffffffffffffffffffffffffffffffffffffffffffffffff.
flllllllllllllllllllllllllllllllllllllllllllllllllllllf.
flllllllllllllllllllllllllllllllllllllllllllllllllllllf.
flllllllllllllllllllllllllllllllllllllllllllllllllllllf.
flllllllllllllllllllllllllllllllllllllllllllllllllllllf.
flllllllllllllllllllllllllllllllllllllllllllllllllllllf.
flllllllllllllllllllllllllllllllllllllllllllllllllllllf.
flllllllllllllllllllllllllllllllllllllllllllllllllllllf.
flllllllllllllllllllllllllllllllllllllllllllllllllllllf.
fffffffffffffffffffffffffffffffffffffffffffffffffffffff.
........................................................
)"));
}

TEST_F(WindowTest, ShadowWithStyle6) {
  Options.BoxStyle = 6;
  Layout(true);
  picker::DrawFrame(st);
  // Drawn as style 1, with a shadow one column right and one row down.
  const Area around{13, 5, 69, 20};
  // The shadow fills column 68 from row 6 to 19 and row 19 from column 14 to 68, so it starts one
  // cell in from the window's top and left. The area reaches one cell further, to column 69 and
  // row 20, to catch a shadow that is too wide.
  EXPECT_TRUE(ShowsText(around, R"(
┌─────────────────────────────────────────────────────┐
│                                                     │█
│                                                     │█
│                                                     │█
├─────────────────────────────────────────────────────┤█
│                                                     │█
│                                                     │█
│                                                     │█
│                                                     │█
│                                                     │█
│                                                     │█
│                                                     │█
│                                                     │█
└─────────────────────────────────────────────────────┘█
 ███████████████████████████████████████████████████████

)"));
  EXPECT_TRUE(ShowsAttrs(around, kColours, R"(
fffffffffffffffffffffffffffffffffffffffffffffffffffffff..
fffffffffffffffffffffffffffffffffffffffffffffffffffffffs.
fffffffffffffffffffffffffffffffffffffffffffffffffffffffs.
fffffffffffffffffffffffffffffffffffffffffffffffffffffffs.
fffffffffffffffffffffffffffffffffffffffffffffffffffffffs.
flllllllllllllllllllllllllllllllllllllllllllllllllllllfs.
flllllllllllllllllllllllllllllllllllllllllllllllllllllfs.
flllllllllllllllllllllllllllllllllllllllllllllllllllllfs.
flllllllllllllllllllllllllllllllllllllllllllllllllllllfs.
flllllllllllllllllllllllllllllllllllllllllllllllllllllfs.
flllllllllllllllllllllllllllllllllllllllllllllllllllllfs.
flllllllllllllllllllllllllllllllllllllllllllllllllllllfs.
flllllllllllllllllllllllllllllllllllllllllllllllllllllfs.
fffffffffffffffffffffffffffffffffffffffffffffffffffffffs.
.sssssssssssssssssssssssssssssssssssssssssssssssssssssss.
.........................................................
)"));
}

TEST_F(WindowTest, NoShadowAtColumn80OrTheLastRow) {
  Options.BoxStyle = 6;
  Options.BoxColumn = 70;
  Layout(true);
  // A window 55 cells wide cannot start at column 70, so the layout moves it left until it ends at
  // 80: 80 - 54 = 26.
  ASSERT_EQ(st.BoxRight, 80);
  picker::DrawFrame(st);
  // The window ends at column 80: no shadow column, and no shadow row under it.
  ASSERT_EQ(st.BoxLeft, 26);
  // Row 19 would have room for a shadow, yet none is drawn: without the column at the right the
  // row below is dropped too. The area begins at column 25 and row 4 to take in the blank cells
  // around.
  EXPECT_TRUE(ShowsText(Area{25, 4, 80, 19}, R"(

 ┌─────────────────────────────────────────────────────┐
 │                                                     │
 │                                                     │
 │                                                     │
 ├─────────────────────────────────────────────────────┤
 │                                                     │
 │                                                     │
 │                                                     │
 │                                                     │
 │                                                     │
 │                                                     │
 │                                                     │
 │                                                     │
 └─────────────────────────────────────────────────────┘

)"));

  // A blank console, or the first window would still stand to the right of the second. BoxStyle
  // keeps its 6, so the shadow is still asked for.
  platform::console::StartHeadless();
  Options.BoxColumn = 0;
  // The list starts at row 10, so 15 rows end at 24 and the bottom border falls on 25, the last
  // row of the screen.
  Options.ShownRows = 15;
  Layout(true);
  ASSERT_EQ(st.BoxBottom, 25);
  picker::DrawFrame(st);
  // The window ends on the last row: no shadow column either.
  EXPECT_TRUE(ShowsText(Area{13, 5, 68, 25}, R"(
┌─────────────────────────────────────────────────────┐
│                                                     │
│                                                     │
│                                                     │
├─────────────────────────────────────────────────────┤
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
└─────────────────────────────────────────────────────┘
)"));
}

TEST_F(WindowTest, NarrowHeader) {
  // One short-form cell is 14 wide, so two columns make a window of 2 * 14 + 2 = 30 cells and one
  // column a window of 16.
  const struct {
    int Columns;
    const char* Picture;
  } cases[] = {{2, R"(
                        ┌────────────────────────────┐
                        │ ◄┘ Select                  │
                        │ C:\*.HHG                   │
                        │ Files: 5                   │
                        ├────────────────────────────┤
)"},
               {1, R"(
                               ┌──────────────┐
                               │ ◄┘ Select    │
                               │ C:\*.HHG     │
                               │ Files: 5     │
                               ├──────────────┤
)"}};
  for (const auto& c : cases) {
    // The rows are compared over the full 80 columns, so the wider window of the first pass must
    // be gone before the second is drawn.
    platform::console::StartHeadless();
    Options.ShortColumns = std::uint8_t(c.Columns);
    Layout(false);
    Title("C:\\", "*.HHG");
    // 7 entries less 2 directories give the 5 files of the pictures. The 999 bytes are set so that
    // a total, if it were drawn, would be seen.
    Counters(7, 2, 999);
    picker::DrawFrame(st);
    picker::DrawHeader(st);
    EXPECT_EQ(st.BoxRight - st.BoxLeft, c.Columns * 14 + 1);
    // No F1 and Space hints, no "Matching" and no total: only the window's
    // own cells change.
    EXPECT_TRUE(ShowsText(Area{1, 5, 80, 9}, c.Picture)) << c.Columns << " columns";
    // With no F1 hint the Enter label moves to the left end, two cells from the border. AttrAt
    // takes the column first, whereas RowText takes the row first.
    EXPECT_EQ(AttrAt(st.BoxLeft + 2, 6), kKey);
  }
}

// The short form by itself does not shorten the header; the width does. Five columns give 5 * 14 +
// 2 = 72 cells, columns 4 to 75, and the full hints, counter and total return.
TEST_F(WindowTest, ShortFormWithFiveColumnsHasTheWideHeader) {
  Layout(false);
  Title("C:\\", "*.HHG");
  Counters(3, 0, 6);
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  EXPECT_TRUE(ShowsText(Area{4, 5, 75, 9}, R"(
┌──────────────────────────────────────────────────────────────────────┐
│ F1 Help                   ◄┘ Select                     Space Toggle │
│ C:\*.HHG                                                             │
│ Matching files: 3                                     Total bytes: 6 │
├──────────────────────────────────────────────────────────────────────┤
)"));
}

TEST_F(WindowTest, WithoutHeaderTheTitleStandsOnTheBorder) {
  Options.HeaderEnabled = 0;
  Layout(true);
  Title("C:\\DATA\\", "*.HHG");
  testsupport::AddFakeFiles(st, 3);
  picker::DrawFrame(st);
  // Has to follow DrawFrame, since the title is written over the top border that DrawFrame draws.
  picker::DrawHeader(st);
  // Shows the first page and puts the bar on entry 1, as the colours below confirm.
  picker::GoFirst(st);
  // No separator: the list begins on the row under the border.
  EXPECT_TRUE(ShowsText(Area{13, 5, 67, 18}, R"(
┌─C:\DATA\*.HHG───────────────────────────────────────┐
│ F1.HHG             1    Jan 01,1990     0:00a     A │
│ F2.HHG             2    Jan 01,1990     0:00a     A │
│ F3.HHG             3    Jan 01,1990     0:00a     A │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
│                                                     │
└─────────────────────────────────────────────────────┘




)"));
  // The bar is on row 6, directly under the border. With the three header rows and the separator
  // gone, the window ends at row 14 and not at 18.
  EXPECT_TRUE(ShowsAttrs(Area{13, 5, 67, 9}, kColours, R"(
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
)"));
}

TEST_F(WindowTest, LongTitlesKeepTheirEnd) {
  const std::string directory = "C:\\" + std::string(47, 'D') + "\\INNER\\";  // 57 characters
  const std::string title = directory + "*.H";                                // 60 characters
  // Guards the sums the pictures rest on: 3 + 47 + 7 characters of directory and 3 of mask.
  ASSERT_EQ(title.size(), 60u);

  // In the header the title keeps its last 50 characters behind a mark.
  Layout(true);
  Title(directory, "*.H");
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  // The 50 characters kept are 40 D's and the 10 of \INNER\*.H. With the mark they take 51 cells,
  // and a blank remains before the border.
  EXPECT_TRUE(ShowsText(Area{13, 7, 67, 7}, R"(
│ ◄DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD\INNER\*.H │
)"));

  // On the border it keeps 51.
  platform::console::StartHeadless();
  // st still holds the long title. The layout is worked out again because a window without a
  // header has other rows.
  Options.HeaderEnabled = 0;
  Layout(true);
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  // The title starts at column 15 here as well but runs right up to the corner, so one more D
  // fits: 41 and the same 10 characters.
  EXPECT_TRUE(ShowsText(Area{13, 5, 67, 5}, R"(
┌─◄DDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDDD\INNER\*.H┐
)"));

  // A title of W - 2 characters is not shortened.
  platform::console::StartHeadless();
  // Options kept the 0 from the step before, so the header is switched on again by hand.
  Options.HeaderEnabled = 1;
  Layout(true);
  // 47 + 5 = 52 characters, the longest title that fits, where W is BoxRight - BoxLeft = 54. It
  // fills columns 15 to 66 and leaves no blank before the border.
  Title(std::string(47, 'X'), "*.HHG");
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  EXPECT_TRUE(ShowsText(Area{13, 7, 67, 7}, R"(
│ XXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXXX*.HHG│
)"));
}

TEST_F(WindowTest, ShortFormPageOfTwelve) {
  Layout(false);
  testsupport::AddFakeFiles(st, 12);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  // A page has room for 5 * 8 = 40 entries, but LastShown stops at the number there are.
  EXPECT_EQ(st.LastShown, 12);
  const Area list{4, 9, 75, 18};
  // Entries run along the rows, not down the columns: F6 starts the second row and F11 the third.
  // The cells after F12 are blank.
  EXPECT_TRUE(ShowsText(list, R"(
├──────────────────────────────────────────────────────────────────────┤
│ F1.HHG        F2.HHG        F3.HHG        F4.HHG        F5.HHG       │
│ F6.HHG        F7.HHG        F8.HHG        F9.HHG        F10.HHG      │
│ F11.HHG       F12.HHG                                                │
│                                                                      │
│                                                                      │
│                                                                      │
│                                                                      │
│                                                                      │
└──────────────────────────────────────────────────────────────────────┘
)"));
  // The bar covers the whole 14-cell place of F1, with the blanks around the name.
  EXPECT_TRUE(ShowsAttrs(list, kColours, R"(
ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
fbbbbbbbbbbbbbbllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff
)"));
}

TEST_F(WindowTest, EntryColoursInColour) {
  Layout(true);
  // The numbers are DOS file attributes: 0x10 marks a directory, 0x20 is archive and 0x01
  // read-only. So 0x21 shows both R and A, and a directory shows <DIR> where a file has its size.
  testsupport::AddFakeEntry(st, "..", 0x10);
  testsupport::AddFakeEntry(st, "SUB", 0x10);
  testsupport::AddFakeEntry(st, "A.HHG", 0x21, 5);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  const Area entries{13, 10, 67, 12};
  EXPECT_TRUE(ShowsText(entries, R"(
│ ..             <DIR>    Jan 01,1990     0:00a       │
│ SUB            <DIR>    Jan 01,1990     0:00a       │
│ A.HHG              5    Jan 01,1990     0:00a  R  A │
)"));
  // The bar on a directory, then a directory and a file.
  EXPECT_TRUE(ShowsAttrs(entries, kColours, R"(
fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf
fdddddddddddddddddddddddddddddddddddddddddddddddddddddf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
)"));

  picker::DrawEntry(st, 1);  // the cursor's cell in its own colours
  picker::DrawBar(st, 3);    // and the bar on a file
  EXPECT_TRUE(ShowsAttrs(entries, kColours, R"(
fdddddddddddddddddddddddddddddddddddddddddddddddddddddf
fdddddddddddddddddddddddddddddddddddddddddddddddddddddf
fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf
)"));
}

TEST_F(WindowTest, MonochromeColours) {
  // Starts over in monochrome, since SetUp has already started the picker in colour. This must
  // come before the layout and the drawing.
  testsupport::StartPicker(/*monochrome=*/true);
  Layout(true);
  Title("C:\\", "*.HHG");
  testsupport::AddFakeEntry(st, "SUB", 0x10);
  testsupport::AddFakeEntry(st, "A.HHG", 0x20);
  testsupport::AddFakeEntry(st, "B.HHG", 0x20);
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  picker::GoFirst(st);
  // Takes the bar off the directory and the next line puts it on the last file, so one picture
  // holds a plain directory, a plain file and the bar.
  picker::DrawEntry(st, 1);
  picker::DrawBar(st, 3);
  // Frame and key labels white on black, a directory light grey, a file
  // white, the bar black on light grey.
  EXPECT_TRUE(ShowsAttrs(Area{13, 5, 67, 12}, {{'w', 0x0F}, {'g', 0x07}, {'b', 0x70}}, R"(
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wgggggggggggggggggggggggggggggggggggggggggggggggggggggw
wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww
wbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbw
)"));
}

TEST_F(WindowTest, CellsOutsideThePageAreNotDrawn) {
  Layout(true);
  testsupport::AddFakeFiles(st, 20);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  // A copy by value, so it keeps the cells as they were while the calls below work on the live
  // screen.
  const platform::console::Screen before = platform::console::TheScreen();
  // The page shows entries 1 to 8. Entry 9 exists but is not on the page, 0 lies before the first
  // entry and 21 after the last of 20.
  picker::DrawBar(st, 9);
  picker::DrawEntry(st, 0);
  picker::DrawEntry(st, 21);
  EXPECT_TRUE(testsupport::SameScreen(platform::console::TheScreen(), before));
  // Entry 9 would fall on row 18, so the unbroken bottom border shows that the bar stayed inside
  // the list.
  EXPECT_TRUE(ShowsText(Area{13, 16, 67, 18}, R"(
│ F7.HHG             7    Jan 01,1990     0:00a     A │
│ F8.HHG             8    Jan 01,1990     0:00a     A │
└─────────────────────────────────────────────────────┘
)"));
}

TEST_F(WindowTest, LastShortPageLeavesNothingOfTheEarlierOne) {
  Layout(false);
  testsupport::AddFakeFiles(st, 48);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  // On the first page, entries 1 to 40, the bottom row holds F36 to F40. The last page must later
  // blank the cells of F39 and F40.
  EXPECT_EQ(RowText(17, 5, 14), ShortCell("F36.HHG"));
  st.LastShown = st.Count;
  // Works back from LastShown by whole rows. Entry 48 lies in the row of 46 to 50, and seven rows
  // above it the page begins at 46 - 35 = 11.
  picker::FirstFromLast(st);
  st.Cursor = 45;
  picker::DrawList(st);
  EXPECT_EQ(st.FirstShown, 11);
  // The bar on F45, second row from the bottom, last column.
  const Area list{4, 10, 75, 17};
  EXPECT_TRUE(ShowsText(list, R"(
│ F11.HHG       F12.HHG       F13.HHG       F14.HHG       F15.HHG      │
│ F16.HHG       F17.HHG       F18.HHG       F19.HHG       F20.HHG      │
│ F21.HHG       F22.HHG       F23.HHG       F24.HHG       F25.HHG      │
│ F26.HHG       F27.HHG       F28.HHG       F29.HHG       F30.HHG      │
│ F31.HHG       F32.HHG       F33.HHG       F34.HHG       F35.HHG      │
│ F36.HHG       F37.HHG       F38.HHG       F39.HHG       F40.HHG      │
│ F41.HHG       F42.HHG       F43.HHG       F44.HHG       F45.HHG      │
│ F46.HHG       F47.HHG       F48.HHG                                  │
)"));
  // Cursor 45 is 34 places after entry 11: six full rows of five and four cells more, which is row
  // 16 and the fifth column.
  EXPECT_TRUE(ShowsAttrs(list, kColours, R"(
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllbbbbbbbbbbbbbbf
fllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllllf
)"));
}

// Positions count in the order shown, not in the order stored. With Ascending off, position 1 is
// the last file added, and both the names and the drawn page follow that.
TEST_F(WindowTest, DescendingViewWalksFromTheTail) {
  Layout(true);
  testsupport::AddFakeFiles(st, 3);
  st.Ascending = false;
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 1)), "F3.HHG");
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 3)), "F1.HHG");
  // Position 0 is not answered with null but with the entry the walk starts from, here the Tail.
  // Code that must not accept 0 has to test for it before the call.
  EXPECT_EQ(picker::EntryAt(st, 0), st.Tail);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  EXPECT_EQ(RowText(10, 14, 8), " F3.HHG ");
  EXPECT_EQ(RowText(12, 14, 8), " F1.HHG ");
}

// Nothing is drawn, so no layout is needed. A name without an extension gets no dot at its end,
// and ".." is kept whole although it consists of dots.
TEST_F(WindowTest, EntryFileNameJoinsNameAndExtension) {
  testsupport::AddFakeEntry(st, "..", 0x10);
  testsupport::AddFakeEntry(st, "LETTERS", 0x20);
  testsupport::AddFakeEntry(st, "HOME.HHG", 0x20);
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 1)), "..");
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 2)), "LETTERS");
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 3)), "HOME.HHG");
  // Three entries were added, so the walk runs off the end of the list at 4 and gives null.
  EXPECT_EQ(picker::EntryAt(st, 4), nullptr);
}

}  // namespace
