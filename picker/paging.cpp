/*
 * Keeps a window of entries, FirstShown to LastShown, over a listing numbered from 1, with the
 * highlight at Cursor. Entries fill the page row by row, so FirstShown has to stay the first entry
 * of a row. Moves inside the page redraw two cells; those that shift it set the indexes first and
 * then call DrawList. Columns and ListRows must be at least 1.
 */
#include "picker/paging.h"

#include <algorithm>

#include "picker/window.h"

namespace picker {
namespace {

int ColumnOf(const PickerState& st, int k) { return (k - 1) % st.Columns + 1; }

}  // namespace

// ---- which entries a page shows ----

int PageSize(const PickerState& st) { return st.Columns * st.ListRows; }

// With 5 columns, entry 8 gives 8 - 7 % 5 = 6.
int RowStart(const PickerState& st, int k) { return k - (k - 1) % st.Columns; }

bool InFirstColumn(const PickerState& st, int k) { return ColumnOf(st, k) == 1; }

bool InLastColumn(const PickerState& st, int k) { return ColumnOf(st, k) == st.Columns; }

void PageEnd(PickerState& st) {
  st.LastShown = std::min<int>(st.FirstShown + PageSize(st) - 1, st.Count);
}

void FirstFromLast(PickerState& st) {
  // With 5 columns, 4 rows and 47 entries, the last row starts at 46 and the page at 46 - 15 = 31.
  // The limit of 1 serves listings shorter than a page.
  st.FirstShown = std::max(RowStart(st, st.LastShown) - st.Columns * (st.ListRows - 1), 1);
}

void Repage(PickerState& st) {
  // The pages of the grid 1, 1 + P, 1 + 2P, ...; the last one ends at the
  // last entry and is filled upwards.
  st.FirstShown = 1;
  for (;;) {
    st.LastShown = st.FirstShown + PageSize(st) - 1;
    if (st.LastShown > st.Count) {
      st.LastShown = st.Count;
      FirstFromLast(st);
    }
    const bool found = st.Cursor >= st.FirstShown && st.Cursor <= st.LastShown;
    if (found || st.LastShown >= st.Count) return;
    st.FirstShown += PageSize(st);
  }
}

// ---- moves that redraw the page ----

void ScrollDown(PickerState& st) {
  st.FirstShown += st.Columns;
  PageEnd(st);
  DrawList(st);
}

void ScrollUp(PickerState& st) {
  st.FirstShown -= st.Columns;
  PageEnd(st);
  DrawList(st);
}

void GoFirst(PickerState& st) {
  st.FirstShown = 1;
  PageEnd(st);
  st.Cursor = 1;
  DrawList(st);
}

void GoLast(PickerState& st) {
  st.LastShown = st.Count;
  FirstFromLast(st);
  st.Cursor = st.Count;
  DrawList(st);
}

// ---- moves of the highlight ----

void MoveTo(PickerState& st, int k) {
  DrawEntry(st, st.Cursor);
  st.Cursor = k;
  DrawBar(st, k);
}

void StepForward(PickerState& st, int step) {
  DrawEntry(st, st.Cursor);
  // Count is not checked here and a scroll brings in a single row, so the step must stay within
  // the listing and be at most Columns.
  st.Cursor += step;
  if (st.Cursor > st.LastShown)
    ScrollDown(st);
  else
    DrawBar(st, st.Cursor);
}

void StepBack(PickerState& st, int step) {
  DrawEntry(st, st.Cursor);
  st.Cursor -= step;
  if (st.Cursor < st.FirstShown)
    ScrollUp(st);
  else
    DrawBar(st, st.Cursor);
}

void GoTop(PickerState& st) {
  if (st.FirstShown == 1)
    MoveTo(st, 1);
  else
    GoFirst(st);
}

void GoBottom(PickerState& st) {
  if (st.LastShown >= st.Count)
    MoveTo(st, st.Count);
  else
    GoLast(st);
}

void HomeKey(PickerState& st) {
  if (st.Columns == 1)
    GoTop(st);
  else if (!InFirstColumn(st, st.Cursor))
    MoveTo(st, RowStart(st, st.Cursor));
}

void EndKey(PickerState& st) {
  if (st.Columns == 1) {
    GoBottom(st);
  } else if (!InLastColumn(st, st.Cursor)) {
    // With 5 columns, entry 8 gives 8 + 5 - 3 = 10. In the last column the remainder is 0 and the
    // sum would be the next row's end, hence the test above.
    const int rowEnd = st.Cursor + st.Columns - st.Cursor % st.Columns;
    MoveTo(st, std::min(rowEnd, st.LastShown));
  }
}

void PageUp(PickerState& st) {
  const int page = PageSize(st);
  if (st.FirstShown > 1) st.FirstShown = std::max(st.FirstShown - page, 1);
  PageEnd(st);
  st.Cursor = std::max(st.Cursor - page, 1);
  DrawList(st);
}

void PageDown(PickerState& st) {
  if (st.LastShown >= st.Count) {
    MoveTo(st, st.Count);
    return;
  }
  const int page = PageSize(st);
  st.FirstShown += page;
  st.LastShown += page;
  st.Cursor += page;
  // With 20 to a page and 47 entries, going down from 21 to 40 with Cursor 28 shows 31 to 47, and
  // Cursor 48 is cut to 47.
  if (st.LastShown > st.Count) {
    st.LastShown = st.Count;
    FirstFromLast(st);
    if (st.Cursor > st.LastShown) st.Cursor = st.LastShown;
  }
  DrawList(st);
}

}  // namespace picker
