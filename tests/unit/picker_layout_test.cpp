/*
 * Each case writes box settings into the shared Options, lets picker::ComputeLayout work out the
 * box and the list area on an 80 by 25 screen, and checks the six resulting numbers. Because
 * Options outlives a test, the fixture runs StartPicker before each case.
 */
#include <gtest/gtest.h>

#include <ostream>

#include "picker/window.h"
#include "tests/support/picker_fixture.h"

namespace {

using picker::Options;
using picker::PickerState;

// The first group is input and the last two lines are expected results. A column, row or row count
// of 0 asks for the default: centred, row 5 and 8 rows.
struct LayoutCase {
  const char* what;
  bool longForm;
  int shortColumns, boxColumn, boxRow, shownRows, header;
  int left, right, top, listTop, bottom, listRows;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class ComputeLayoutTest : public ::testing::TestWithParam<LayoutCase> {
 protected:
  void SetUp() override { testsupport::StartPicker(); }
};

TEST_P(ComputeLayoutTest, Geometry) {
  const LayoutCase& c = GetParam();
  Options.ShortColumns = std::uint8_t(c.shortColumns);
  Options.BoxColumn = std::uint8_t(c.boxColumn);
  Options.BoxRow = std::uint8_t(c.boxRow);
  Options.ShownRows = std::uint8_t(c.shownRows);
  Options.HeaderEnabled = std::uint8_t(c.header);
  PickerState st;
  st.LongForm = c.longForm;
  // The long form has one column whatever ShortColumns says.
  st.Columns = std::uint8_t(c.longForm ? 1 : c.shortColumns);
  picker::ComputeLayout(st);
  EXPECT_EQ(st.BoxLeft, c.left) << c.what;
  EXPECT_EQ(st.BoxRight, c.right) << c.what;
  EXPECT_EQ(st.BoxTop, c.top) << c.what;
  EXPECT_EQ(st.ListTop, c.listTop) << c.what;
  EXPECT_EQ(st.BoxBottom, c.bottom) << c.what;
  EXPECT_EQ(st.ListRows, c.listRows) << c.what;
}

// The long box is 55 wide, so centring gives 13 to 67 and column 70 is pulled back to 26. A short
// box is 14 per column plus 2: five columns make 72, from 4 to 75. The header takes four rows, and
// the bottom is ListTop + ListRows + 1, so 9 + 8 + 1 = 18. With 17 rows the top rises to 3 to keep
// the bottom at 25.
INSTANTIATE_TEST_SUITE_P(
    Cases, ComputeLayoutTest,
    ::testing::Values(
        //          what                 long  sc col row rows hdr  left right top lt bot rows
        LayoutCase{"long defaults", true, 5, 0, 0, 0, 1, 13, 67, 5, 9, 18, 8},
        LayoutCase{"short defaults", false, 5, 0, 0, 0, 1, 4, 75, 5, 9, 18, 8},
        LayoutCase{"column 70 is capped", true, 5, 70, 0, 0, 1, 26, 80, 5, 9, 18, 8},
        LayoutCase{"column 1", true, 5, 1, 0, 0, 1, 1, 55, 5, 9, 18, 8},
        LayoutCase{"column 81 centres", true, 5, 81, 0, 0, 1, 13, 67, 5, 9, 18, 8},
        LayoutCase{"15 rows just fit", true, 5, 0, 0, 15, 1, 13, 67, 5, 9, 25, 15},
        LayoutCase{"17 rows pull it up", true, 5, 0, 0, 17, 1, 13, 67, 3, 7, 25, 17},
        LayoutCase{"24 rows fall back to 8", true, 5, 0, 0, 24, 1, 13, 67, 5, 9, 18, 8},
        LayoutCase{"no header", true, 5, 0, 0, 0, 0, 13, 67, 5, 5, 14, 8},
        LayoutCase{"row 2", true, 5, 0, 2, 0, 1, 13, 67, 2, 6, 15, 8},
        LayoutCase{"row 23 has no room for a header", true, 5, 0, 23, 0, 1, 13, 67, 16, 16, 25, 8},
        LayoutCase{"row 24 falls back to 5", true, 5, 0, 24, 0, 1, 13, 67, 5, 9, 18, 8},
        LayoutCase{"two short columns", false, 2, 0, 0, 0, 1, 25, 54, 5, 9, 18, 8},
        LayoutCase{"one short column", false, 1, 0, 0, 0, 1, 32, 47, 5, 9, 18, 8}),
    [](const auto& c) { return testsupport::CaseName(c.param.what); });

}  // namespace
