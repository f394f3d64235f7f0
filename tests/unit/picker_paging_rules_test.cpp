// The page over the listing worked out from the listing's size, the
// form's columns and rows and the highlight: which entries a page shows.
#include "picker/paging.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using picker::PickerState;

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
      {48, 5, 8, 40, 1, 40},  {48, 5, 8, 41, 11, 48}, {12, 5, 8, 3, 1, 12},
      {12, 5, 8, 12, 1, 12},  {48, 1, 8, 45, 41, 48}, {20, 1, 8, 20, 13, 20},
      {20, 1, 8, 12, 9, 16},  {1, 5, 8, 1, 1, 1},     {65535, 5, 15, 65535, 65461, 65535},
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
