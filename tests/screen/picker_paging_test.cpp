// The page over the listing and the moves of the highlight on the screen:
// the moves that redraw the page, and every move key of the dialog on a
// real directory.
#include "picker/paging.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "picker/window.h"
#include "platform/headless_console.h"
#include "tests/support/picker_dialog_fixture.h"
#include "tests/support/picker_fixture.h"
#include "tests/support/screen_picture.h"

namespace {

namespace keys = platform::keys;
using keys::Key;
using picker::PickerState;
using platform::console::AttrAt;
using platform::console::RowText;
using platform::console::Screen;
using testsupport::DialogTest;
using testsupport::Join;
using testsupport::kBar;
using testsupport::Repeat;

// ---- moves that redraw the page ----

// The long-form window of the default options over fake entries.
class PagingOnScreen : public ::testing::Test {
 protected:
  // Lays the window out once for the long form. Nothing is drawn or listed yet; a test adds its
  // entries and calls DrawFrame before it moves.
  void SetUp() override {
    testsupport::StartPicker();
    st.LongForm = true;
    st.Columns = 1;
    picker::ComputeLayout(st);
  }

  PickerState st;
};

TEST_F(PagingOnScreen, ScrollingAndTheEnds) {
  // The entries are put straight into the state, with no directory behind them. The page holds 8
  // rows, so scrolling down once shows 2 to 9.
  testsupport::AddFakeFiles(st, 20);
  picker::DrawFrame(st);
  picker::GoFirst(st);
  picker::ScrollDown(st);
  EXPECT_EQ(st.FirstShown, 2);
  EXPECT_EQ(st.LastShown, 9);
  EXPECT_EQ(RowText(10, 14, 8), " F2.HHG ");
  picker::ScrollUp(st);
  EXPECT_EQ(st.FirstShown, 1);
  EXPECT_EQ(RowText(10, 14, 8), " F1.HHG ");
  // RowText takes row before column, AttrAt column before row; both look at the first list row,
  // where the bar is back on entry 1.
  EXPECT_EQ(AttrAt(14, 10), kBar);

  picker::GoLast(st);
  // The last page is a full one: 20 - 8 + 1 = 13.
  EXPECT_EQ(st.FirstShown, 13);
  EXPECT_EQ(st.LastShown, 20);
  EXPECT_EQ(st.Cursor, 20);
  // The last page, its last entry in the bar colours to the frame.
  const testsupport::Area page{13, 10, 67, 18};
  EXPECT_TRUE(testsupport::ShowsText(page, R"(
│ F13.HHG           13    Jan 01,1990     0:00a     A │
│ F14.HHG           14    Jan 01,1990     0:00a     A │
│ F15.HHG           15    Jan 01,1990     0:00a     A │
│ F16.HHG           16    Jan 01,1990     0:00a     A │
│ F17.HHG           17    Jan 01,1990     0:00a     A │
│ F18.HHG           18    Jan 01,1990     0:00a     A │
│ F19.HHG           19    Jan 01,1990     0:00a     A │
│ F20.HHG           20    Jan 01,1990     0:00a     A │
└─────────────────────────────────────────────────────┘
)"));
  EXPECT_TRUE(testsupport::ShowsAttrs(page, testsupport::kPickerColours, R"(
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
flllllllllllllllllllllllllllllllllllllllllllllllllllllf
fbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbf
fffffffffffffffffffffffffffffffffffffffffffffffffffffff
)"));
}

// ---- moving the highlight and the page ----

struct MoveCase {
  const char* What;
  int Entries;
  bool ShortForm;
  // Setup brings the highlight to the place the case starts from, and Pressed is the key under
  // test.
  std::vector<Key> Setup;
  Key Pressed;
  // Entry numbers, counted from 1, expected after Pressed: the first and last on the page and the
  // highlighted one. Last stops at the number of entries, as with 48 on a short-form page that
  // starts at 11 and has room up to 50.
  int First, Last, Cursor;
  bool Unchanged;  // the key does nothing at all
};

// GoogleTest calls this to print a failed case by its label instead of its raw bytes.
void PrintTo(const MoveCase& c, std::ostream* os) { *os << c.What; }

class MoveTest : public DialogTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTest, MovesHighlightAndPage) {
  const MoveCase& c = GetParam();
  OpenEntries(c.Entries, c.ShortForm);
  EXPECT_EQ(Run(Join({c.Setup, {c.Pressed}})), picker::kPickLeft);
  EXPECT_EQ(st.FirstShown, c.First);
  EXPECT_EQ(st.LastShown, c.Last);
  EXPECT_EQ(st.Cursor, c.Cursor);
  // A shot is taken before each key is read, so with n setup keys Shot(n) is the screen before
  // Pressed and Shot(n + 1) the one after it. With five Downs and then PgDn these are Shot(5) and
  // Shot(6).
  const Screen& after = Shot(c.Setup.size() + 1);
  ExpectPageShown(after);
  if (c.Unchanged) {
    // Compares whole screens, which also catches a change that leaves the three numbers as they
    // were.
    EXPECT_TRUE(testsupport::SameScreen(after, Shot(c.Setup.size())));
  }
}

// Five Downs from entry 1 reach 6 in the one-column form; in the five-column form each Down would
// add 5.
const std::vector<Key> kToSix = Repeat(keys::Down, 5);
// In the short form the 48 entries stand in rows of five, so the last row holds 46 to 48. Ctrl-End
// goes to 48 and two Lefts lead to 46 in the first column; a third leads to 45, the last column of
// the row above.
const std::vector<Key> kTo46 = {keys::CtrlEnd, keys::Left, keys::Left};
const std::vector<Key> kTo45 = {keys::CtrlEnd, keys::Left, keys::Left, keys::Left};
// Seven Downs go from 1 to 36, the first entry of the eighth row, and End goes to 40, the last
// entry of the first page.
const std::vector<Key> kToBottomRight = Join({Repeat(keys::Down, 7), {keys::End}});

// The long form pages by 8: PgDn from 6 gives 14 and a page from 9; the next would pass the end,
// so the page stops at 13 and the highlight at 20. The short form pages by 40: PgDn from 3 goes to
// 43, but the page starts at 11, the first of the last eight rows. Scrolling moves a whole row:
// Right from 40 goes to 41 and the page starts at 6. Mouse left and right stay within the row, so
// MouseRight on 40 does nothing.
INSTANTIATE_TEST_SUITE_P(
    Keys, MoveTest,
    ::testing::Values(
        MoveCase{"PgDn from 6 of 20", 20, false, kToSix, keys::PgDn, 9, 16, 14, false},
        MoveCase{"PgDn again", 20, false, Join({kToSix, {keys::PgDn}}), keys::PgDn, 13, 20, 20,
                 false},
        MoveCase{"PgDn a third time", 20, false, Join({kToSix, {keys::PgDn, keys::PgDn}}),
                 keys::PgDn, 13, 20, 20, true},
        MoveCase{"PgUp on the first page", 20, false, Repeat(keys::Down, 4), keys::PgUp, 1, 8, 1,
                 false},
        MoveCase{"End in the long form", 20, false, {}, keys::End, 13, 20, 20, false},
        MoveCase{"Home in the long form", 20, false, {keys::End}, keys::Home, 1, 8, 1, false},
        MoveCase{"Ctrl-End in the long form", 20, false, {}, keys::CtrlEnd, 13, 20, 20, false},
        MoveCase{"Ctrl-Home on the first entry", 20, false, {}, keys::CtrlHome, 1, 8, 1, true},
        MoveCase{"mouse down", 20, false, {}, keys::MouseDown, 1, 8, 2, false},
        MoveCase{"mouse up", 20, false, {keys::Down}, keys::MouseUp, 1, 8, 1, false},
        MoveCase{"Up on the first row", 20, false, {}, keys::Up, 1, 8, 1, true},
        MoveCase{"Down past the page", 20, false, Repeat(keys::Down, 7), keys::Down, 2, 9, 9,
                 false},
        MoveCase{
            "mouse right, one column", 20, false, {keys::Down}, keys::MouseRight, 1, 8, 2, true},
        MoveCase{"mouse left, one column", 20, false, {keys::Down}, keys::MouseLeft, 1, 8, 2, true},
        MoveCase{"Ctrl-End on 48", 48, true, {}, keys::CtrlEnd, 11, 48, 48, false},
        MoveCase{"Ctrl-Home back", 48, true, {keys::CtrlEnd}, keys::CtrlHome, 1, 40, 1, false},
        MoveCase{"Down on 46", 48, true, kTo46, keys::Down, 11, 48, 46, true},
        MoveCase{"Up on 46", 48, true, kTo46, keys::Up, 11, 48, 41, false},
        MoveCase{"Right on 46", 48, true, kTo46, keys::Right, 11, 48, 47, false},
        MoveCase{"End on 46", 48, true, kTo46, keys::End, 11, 48, 48, false},
        MoveCase{"Home on 46", 48, true, kTo46, keys::Home, 11, 48, 46, true},
        MoveCase{"End on 45", 48, true, kTo45, keys::End, 11, 48, 45, true},
        MoveCase{"Home on 45", 48, true, kTo45, keys::Home, 11, 48, 41, false},
        MoveCase{"Right from the bottom row's last column", 48, true, kToBottomRight, keys::Right,
                 6, 45, 41, false},
        MoveCase{"Left from FirstShown", 48, true,
                 Join({kToBottomRight, {keys::Right}, Repeat(keys::Up, 7)}), keys::Left, 1, 40, 5,
                 false},
        MoveCase{"mouse right in the row", 48, true, {}, keys::MouseRight, 1, 40, 2, false},
        MoveCase{"mouse left in the first column", 48, true, {}, keys::MouseLeft, 1, 40, 1, true},
        MoveCase{
            "mouse left in the row", 48, true, {keys::Right}, keys::MouseLeft, 1, 40, 1, false},
        MoveCase{"mouse right in the last column",
                 48,
                 true,
                 {keys::End},
                 keys::MouseRight,
                 1,
                 40,
                 5,
                 true},
        MoveCase{"mouse right never scrolls", 48, true, kToBottomRight, keys::MouseRight, 1, 40, 40,
                 true},
        MoveCase{"mouse right on the last entry",
                 48,
                 true,
                 {keys::CtrlEnd},
                 keys::MouseRight,
                 11,
                 48,
                 48,
                 true},
        MoveCase{"mouse left never scrolls", 48, true,
                 Join({kToBottomRight, {keys::Right}, Repeat(keys::Up, 7)}), keys::MouseLeft, 6, 45,
                 6, true},
        MoveCase{"PgDn keeps the column",
                 48,
                 true,
                 {keys::Right, keys::Right},
                 keys::PgDn,
                 11,
                 48,
                 43,
                 false},
        MoveCase{"PgUp from the last page",
                 48,
                 true,
                 {keys::Right, keys::Right, keys::PgDn},
                 keys::PgUp,
                 1,
                 40,
                 3,
                 false}),
    [](const auto& c) { return testsupport::CaseName(c.param.What); });

}  // namespace
