#include "picker/window.h"

#include <gtest/gtest.h>

#include <string>

#include "picker/options.h"
#include "picker/paging.h"
#include "platform/headless_console.h"
#include "tests/support/picker_fixture.h"

namespace {

using picker::Options;
using picker::PickerState;
using platform::console::AttrAt;
using platform::console::CharAt;
using platform::console::RowText;

constexpr std::uint8_t kFrame = 0x17;  // light grey on blue
constexpr std::uint8_t kKey = 0x1E;    // yellow on blue
constexpr std::uint8_t kFile = 0x0F;   // white on black
constexpr std::uint8_t kDir = 0x0E;    // yellow on black
constexpr std::uint8_t kBar = 0x30;    // black on cyan

class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::StartPicker(); }

  // The window of the current options in the given form.
  void Layout(bool longForm) {
    st.LongForm = longForm;
    st.Columns = std::uint8_t(longForm ? 1 : Options.ShortColumns);
    picker::ComputeLayout(st);
  }

  void Title(std::string_view directory, std::string_view mask) {
    platform::Assign(st.Directory, directory);
    platform::Assign(st.NameMask, mask);
  }

  void Counters(int count, int dirs, int bytes) {
    st.Count = std::uint16_t(count);
    st.DirCount = std::uint16_t(dirs);
    st.TotalBytes = bytes;
  }

  // The text of the short-form cell of a name.
  static std::string ShortCell(const std::string& name) {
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

  EXPECT_EQ(RowText(6, 15, 2), "F1");
  EXPECT_EQ(AttrAt(15, 6), kKey);
  EXPECT_EQ(RowText(6, 18, 4), "Help");
  EXPECT_EQ(AttrAt(18, 6), kFrame);
  EXPECT_EQ(CharAt(33, 6), 17);
  EXPECT_EQ(CharAt(34, 6), 217);
  EXPECT_EQ(AttrAt(33, 6), kKey);
  EXPECT_EQ(RowText(6, 36, 6), "Select");
  EXPECT_EQ(AttrAt(36, 6), kFrame);
  EXPECT_EQ(RowText(6, 54, 5), "Space");
  EXPECT_EQ(AttrAt(54, 6), kKey);
  EXPECT_EQ(RowText(6, 60, 6), "Toggle");
  EXPECT_EQ(AttrAt(60, 6), kFrame);

  EXPECT_EQ(RowText(7, 14, 16), " C:\\DATA\\*.HHG  ");
  EXPECT_EQ(AttrAt(15, 7), kFrame);

  EXPECT_EQ(RowText(8, 15, 16), "Matching files: ");
  EXPECT_EQ(RowText(8, 31, 3), "10 ");
  const std::string total = "Total bytes: 12345";
  EXPECT_EQ(RowText(8, 65 - int(total.size()) + 1, int(total.size()) + 1), total + " ");
  EXPECT_EQ(AttrAt(65, 8), kFrame);
}

TEST_F(WindowTest, HintsFollowTheirOptions) {
  Options.HelpEnabled = 0;
  Options.ToggleEnabled = 0;
  Layout(true);
  Title("C:\\", "*.HHG");
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  EXPECT_EQ(RowText(6, 14, 53), std::string(19, ' ') + "\x11\xD9 Select" + std::string(25, ' '));
}

TEST_F(WindowTest, FrameAndSeparator) {
  Layout(true);
  picker::DrawFrame(st);
  EXPECT_EQ(CharAt(13, 5), 218);
  EXPECT_EQ(CharAt(67, 5), 191);
  EXPECT_EQ(CharAt(13, 18), 192);
  EXPECT_EQ(CharAt(67, 18), 217);
  EXPECT_EQ(CharAt(13, 12), 179);
  EXPECT_EQ(CharAt(13, 9), 195);
  EXPECT_EQ(CharAt(67, 9), 180);
  EXPECT_EQ(RowText(9, 14, 53), std::string(53, '\xC4'));
  EXPECT_EQ(AttrAt(13, 9), kFrame);
  EXPECT_EQ(AttrAt(40, 7), kFrame);   // header rows in the frame colours
  EXPECT_EQ(AttrAt(40, 12), kFile);   // list rows in the list colours
  EXPECT_EQ(CharAt(68, 6), ' ');      // style 1: no shadow
  EXPECT_EQ(CharAt(40, 19), ' ');
}

TEST_F(WindowTest, ShadowWithStyle6) {
  Options.BoxStyle = 6;
  Layout(true);
  picker::DrawFrame(st);
  EXPECT_EQ(CharAt(13, 5), 218);  // drawn as style 1
  EXPECT_EQ(CharAt(68, 5), ' ');
  for (int row = 6; row <= 19; ++row) {
    EXPECT_EQ(CharAt(68, row), 219) << row;
    EXPECT_EQ(AttrAt(68, row), 8) << row;
  }
  EXPECT_EQ(RowText(19, 13, 56), " " + std::string(55, '\xDB'));
  EXPECT_EQ(AttrAt(14, 19), 8);
  EXPECT_EQ(CharAt(69, 19), ' ');
}

TEST_F(WindowTest, NoShadowAtColumn80OrTheLastRow) {
  Options.BoxStyle = 6;
  Options.BoxColumn = 70;
  Layout(true);
  ASSERT_EQ(st.BoxRight, 80);
  picker::DrawFrame(st);
  EXPECT_EQ(RowText(19, 1, 80), std::string(80, ' '));

  platform::console::StartHeadless();
  Options.BoxColumn = 0;
  Options.ShownRows = 15;
  Layout(true);
  ASSERT_EQ(st.BoxBottom, 25);
  picker::DrawFrame(st);
  EXPECT_EQ(CharAt(68, 10), ' ');
}

TEST_F(WindowTest, NarrowHeader) {
  for (int columns : {2, 1}) {
    platform::console::StartHeadless();
    Options.ShortColumns = std::uint8_t(columns);
    Layout(false);
    Title("C:\\", "*.HHG");
    Counters(7, 2, 999);
    picker::DrawFrame(st);
    picker::DrawHeader(st);
    const int left = st.BoxLeft;
    EXPECT_EQ(st.BoxRight - left, columns * 14 + 1);
    EXPECT_EQ(CharAt(left + 2, 6), 17) << columns;
    EXPECT_EQ(CharAt(left + 3, 6), 217) << columns;
    EXPECT_EQ(AttrAt(left + 2, 6), kKey);
    EXPECT_EQ(RowText(6, left + 5, 6), "Select") << columns;
    EXPECT_EQ(RowText(7, left + 2, 8), "C:\\*.HHG") << columns;
    EXPECT_EQ(RowText(8, left + 2, 9), "Files: 5 ") << columns;
    EXPECT_EQ(RowText(8, 1, 80).find("Matching"), std::string::npos);
    EXPECT_EQ(RowText(6, 1, 80).find("F1"), std::string::npos);
  }
}

TEST_F(WindowTest, ShortFormWithFiveColumnsHasTheWideHeader) {
  Layout(false);
  Title("C:\\", "*.HHG");
  Counters(3, 0, 6);
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  EXPECT_EQ(RowText(6, 6, 2), "F1");
  EXPECT_EQ(CharAt(4 + 71 / 2 - 7, 6), 17);
  EXPECT_EQ(RowText(6, 75 - 13, 5), "Space");
  EXPECT_EQ(RowText(8, 6, 19), "Matching files: 3  ");
  EXPECT_EQ(RowText(8, 60, 15), "Total bytes: 6 ");
}

TEST_F(WindowTest, WithoutHeaderTheTitleStandsOnTheBorder) {
  Options.HeaderEnabled = 0;
  Layout(true);
  Title("C:\\DATA\\", "*.HHG");
  testsupport::AddFakeFiles(st, 3);
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  picker::GoFirst(st);
  EXPECT_EQ(RowText(5, 13, 16), "\xDA\xC4" "C:\\DATA\\*.HHG\xC4");
  EXPECT_EQ(AttrAt(15, 5), kFrame);
  EXPECT_EQ(RowText(6, 14, 8), " F1.HHG ");  // the first list row
  EXPECT_EQ(AttrAt(14, 6), kBar);
  EXPECT_EQ(RowText(7, 14, 8), " F2.HHG ");
  for (int row = 6; row <= 13; ++row) EXPECT_NE(CharAt(13, row), 195) << row;
}

TEST_F(WindowTest, LongTitlesKeepTheirEnd) {
  const std::string directory = "C:\\" + std::string(47, 'D') + "\\INNER\\";  // 57 characters
  const std::string title = directory + "*.H";                                 // 60 characters
  ASSERT_EQ(title.size(), 60u);

  Layout(true);
  Title(directory, "*.H");
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  EXPECT_EQ(CharAt(15, 7), 17);
  EXPECT_EQ(RowText(7, 16, 50), title.substr(10));
  EXPECT_EQ(CharAt(66, 7), ' ');

  platform::console::StartHeadless();
  Options.HeaderEnabled = 0;
  Layout(true);
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  EXPECT_EQ(CharAt(15, 5), 17);
  EXPECT_EQ(RowText(5, 16, 51), title.substr(9));
  EXPECT_EQ(CharAt(67, 5), 191);

  // A title of W - 2 characters is not shortened.
  platform::console::StartHeadless();
  Options.HeaderEnabled = 1;
  Layout(true);
  Title(std::string(47, 'X'), "*.HHG");
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  EXPECT_EQ(RowText(7, 15, 52), std::string(47, 'X') + "*.HHG");
}

TEST_F(WindowTest, ShortFormPageOfTwelve) {
  Layout(false);
  testsupport::AddFakeFiles(st, 12);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  EXPECT_EQ(st.LastShown, 12);
  std::string row10, row11, row12;
  for (int i = 1; i <= 5; ++i) row10 += ShortCell("F" + std::to_string(i) + ".HHG");
  for (int i = 6; i <= 10; ++i) row11 += ShortCell("F" + std::to_string(i) + ".HHG");
  row12 = ShortCell("F11.HHG") + ShortCell("F12.HHG") + std::string(42, ' ');
  EXPECT_EQ(RowText(10, 5, 70), row10);
  EXPECT_EQ(RowText(11, 5, 70), row11);
  EXPECT_EQ(RowText(12, 5, 70), row12);
  for (int row = 13; row <= 17; ++row) EXPECT_EQ(RowText(row, 5, 70), std::string(70, ' ')) << row;
  EXPECT_EQ(AttrAt(5, 10), kBar);
  EXPECT_EQ(AttrAt(18, 10), kBar);
  EXPECT_EQ(AttrAt(19, 10), kFile);
}

TEST_F(WindowTest, EntryColoursInColour) {
  Layout(true);
  testsupport::AddFakeEntry(st, "..", 0x10);
  testsupport::AddFakeEntry(st, "SUB", 0x10);
  testsupport::AddFakeEntry(st, "A.HHG", 0x21, 5);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  EXPECT_EQ(AttrAt(14, 10), kBar);  // the bar, on a directory
  EXPECT_EQ(AttrAt(66, 10), kBar);
  EXPECT_EQ(AttrAt(14, 11), kDir);
  EXPECT_EQ(AttrAt(14, 12), kFile);
  EXPECT_EQ(RowText(11, 14, 53), " SUB            <DIR>    Jan 01,1990     0:00a       ");
  EXPECT_EQ(RowText(12, 14, 53), " A.HHG              5    Jan 01,1990     0:00a  R  A ");

  picker::DrawEntry(st, 1);  // the cursor's cell in its own colours
  picker::DrawBar(st, 3);    // and the bar on a file
  EXPECT_EQ(AttrAt(14, 10), kDir);
  EXPECT_EQ(AttrAt(14, 12), kBar);
}

TEST_F(WindowTest, MonochromeColours) {
  testsupport::StartPicker(/*monochrome=*/true);
  Layout(true);
  Title("C:\\", "*.HHG");
  testsupport::AddFakeEntry(st, "SUB", 0x10);
  testsupport::AddFakeEntry(st, "A.HHG", 0x20);
  testsupport::AddFakeEntry(st, "B.HHG", 0x20);
  picker::DrawFrame(st);
  picker::DrawHeader(st);
  picker::GoFirst(st);
  picker::DrawEntry(st, 1);
  picker::DrawBar(st, 3);
  EXPECT_EQ(AttrAt(13, 5), 0x0F);   // frame white on black
  EXPECT_EQ(AttrAt(15, 6), 0x0F);   // key labels
  EXPECT_EQ(AttrAt(14, 10), 0x07);  // a directory light grey
  EXPECT_EQ(AttrAt(14, 11), 0x0F);  // a file white
  EXPECT_EQ(AttrAt(14, 12), 0x70);  // the bar black on light grey
}

TEST_F(WindowTest, CellsOutsideThePageAreNotDrawn) {
  Layout(true);
  testsupport::AddFakeFiles(st, 20);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  const std::string before = RowText(17, 1, 80);
  picker::DrawBar(st, 9);
  picker::DrawEntry(st, 0);
  picker::DrawEntry(st, 21);
  EXPECT_EQ(RowText(17, 1, 80), before);
  EXPECT_EQ(AttrAt(14, 17), kFile);
  EXPECT_EQ(RowText(18, 13, 55), "\xC0" + std::string(53, '\xC4') + "\xD9");
}

TEST_F(WindowTest, LastShortPageLeavesNothingOfTheEarlierOne) {
  Layout(false);
  testsupport::AddFakeFiles(st, 48);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  EXPECT_EQ(RowText(17, 5, 14), ShortCell("F36.HHG"));
  st.LastShown = st.Count;
  picker::FirstFromLast(st);
  st.Cursor = 45;
  picker::DrawList(st);
  EXPECT_EQ(st.FirstShown, 11);
  EXPECT_EQ(RowText(10, 5, 14), ShortCell("F11.HHG"));
  EXPECT_EQ(RowText(17, 5, 70),
            ShortCell("F46.HHG") + ShortCell("F47.HHG") + ShortCell("F48.HHG") + std::string(28, ' '));
  EXPECT_EQ(RowText(16, 61, 14), ShortCell("F45.HHG"));  // second row from the bottom, last column
  EXPECT_EQ(AttrAt(61, 16), kBar);
}

TEST_F(WindowTest, DescendingViewWalksFromTheTail) {
  Layout(true);
  testsupport::AddFakeFiles(st, 3);
  st.Ascending = false;
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 1)), "F3.HHG");
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 3)), "F1.HHG");
  EXPECT_EQ(picker::EntryAt(st, 0), st.Tail);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  EXPECT_EQ(RowText(10, 14, 8), " F3.HHG ");
  EXPECT_EQ(RowText(12, 14, 8), " F1.HHG ");
}

TEST_F(WindowTest, EntryFileNameJoinsNameAndExtension) {
  testsupport::AddFakeEntry(st, "..", 0x10);
  testsupport::AddFakeEntry(st, "LETTERS", 0x20);
  testsupport::AddFakeEntry(st, "HOME.HHG", 0x20);
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 1)), "..");
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 2)), "LETTERS");
  EXPECT_EQ(platform::ToStd(picker::EntryFileName(st, 3)), "HOME.HHG");
  EXPECT_EQ(picker::EntryAt(st, 4), nullptr);
}

}  // namespace
