#include <gtest/gtest.h>

#include "picker/window.h"
#include "tests/support/picker_fixture.h"

namespace {

using picker::Options;
using picker::PickerState;

struct LayoutCase {
  const char* what;
  bool longForm;
  int shortColumns, boxColumn, boxRow, shownRows, header;
  int left, right, top, listTop, bottom, listRows;
};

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
  st.Columns = std::uint8_t(c.longForm ? 1 : c.shortColumns);
  picker::ComputeLayout(st);
  EXPECT_EQ(st.BoxLeft, c.left) << c.what;
  EXPECT_EQ(st.BoxRight, c.right) << c.what;
  EXPECT_EQ(st.BoxTop, c.top) << c.what;
  EXPECT_EQ(st.ListTop, c.listTop) << c.what;
  EXPECT_EQ(st.BoxBottom, c.bottom) << c.what;
  EXPECT_EQ(st.ListRows, c.listRows) << c.what;
}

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
        LayoutCase{"one short column", false, 1, 0, 0, 0, 1, 32, 47, 5, 9, 18, 8}));

// Paging on a listing of n entries in a form of the given columns and rows.
PickerState Paged(int count, int columns, int rows) {
  PickerState st;
  st.Count = std::uint16_t(count);
  st.Columns = std::uint8_t(columns);
  st.ListRows = std::uint8_t(rows);
  st.LongForm = columns == 1;
  return st;
}

TEST(Paging, RowStart) {
  PickerState st = Paged(50, 5, 8);
  EXPECT_EQ(picker::RowStart(st, 1), 1);
  EXPECT_EQ(picker::RowStart(st, 5), 1);
  EXPECT_EQ(picker::RowStart(st, 6), 6);
  EXPECT_EQ(picker::RowStart(st, 50), 46);
  EXPECT_EQ(picker::RowStart(st, 48), 46);
  st.Columns = 1;
  EXPECT_EQ(picker::RowStart(st, 48), 48);
}

TEST(Paging, PageEndStopsAtCount) {
  PickerState st = Paged(48, 5, 8);
  st.FirstShown = 1;
  picker::PageEnd(st);
  EXPECT_EQ(st.LastShown, 40);
  st.FirstShown = 41;
  picker::PageEnd(st);
  EXPECT_EQ(st.LastShown, 48);
}

TEST(Paging, FirstFromLastPutsTheLastRowAtTheBottom) {
  for (int count : {50, 48}) {
    PickerState st = Paged(count, 5, 8);
    st.LastShown = count;
    picker::FirstFromLast(st);
    EXPECT_EQ(st.FirstShown, 11) << count;
  }
  PickerState longForm = Paged(20, 1, 8);
  longForm.LastShown = 20;
  picker::FirstFromLast(longForm);
  EXPECT_EQ(longForm.FirstShown, 13);
}

struct RepageCase {
  int count, columns, rows, cursor;
  int first, last;
};

TEST(Paging, RepageFindsThePageOfTheCursor) {
  const RepageCase cases[] = {
      {48, 5, 8, 45, 11, 48},  // the last page is filled upwards
      {48, 5, 8, 40, 1, 40},   {48, 5, 8, 41, 11, 48}, {12, 5, 8, 3, 1, 12},
      {12, 5, 8, 12, 1, 12},   {48, 1, 8, 45, 41, 48}, {20, 1, 8, 20, 13, 20},
      {20, 1, 8, 12, 9, 16},   {1, 5, 8, 1, 1, 1},     {65535, 5, 15, 65535, 65461, 65535},
  };
  for (const RepageCase& c : cases) {
    PickerState st = Paged(c.count, c.columns, c.rows);
    st.Cursor = c.cursor;
    picker::Repage(st);
    EXPECT_EQ(st.FirstShown, c.first) << c.count << " " << c.columns << " " << c.cursor;
    EXPECT_EQ(st.LastShown, c.last) << c.count << " " << c.columns << " " << c.cursor;
    EXPECT_EQ(st.Cursor, c.cursor);
    EXPECT_EQ((st.FirstShown - 1) % c.columns, 0);
  }
}

TEST(Paging, RepageOfAnEmptyListingEnds) {
  PickerState st = Paged(0, 5, 8);
  st.Cursor = 0;
  picker::Repage(st);
  EXPECT_EQ(st.LastShown, 0);
}

}  // namespace
