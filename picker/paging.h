#pragma once
// The page over the listing and the highlight on it: which entries a page
// shows, and every move of the highlight and the page with the cells it
// redraws.
#include "picker/state.h"

namespace picker {

// The entries of a full page: Columns x ListRows.
int PageSize(const PickerState& st);
// The first index of the list row that holds entry k.
int RowStart(const PickerState& st, int k);
// Whether entry k stands in the first or the last column of its row (with
// one column, in both).
bool InFirstColumn(const PickerState& st, int k);
bool InLastColumn(const PickerState& st, int k);

// LastShown: the end of a full page from FirstShown, at most Count.
void PageEnd(PickerState& st);
// FirstShown such that the row of LastShown is the bottom list row (at
// least 1): the last page, filled upwards.
void FirstFromLast(PickerState& st);
// After a change of form: the page of the grid 1, 1 + P, ... that holds
// Cursor, the last one ending at Count and filled upwards.
void Repage(PickerState& st);

// One list row down or up, then the page is redrawn.
void ScrollDown(PickerState& st);
void ScrollUp(PickerState& st);
// The first page with the bar on entry 1; the last page with the bar on the
// last entry.
void GoFirst(PickerState& st);
void GoLast(PickerState& st);

// The highlight to entry k of the page: two cells are redrawn.
void MoveTo(PickerState& st, int k);
// The highlight forwards or back by step entries, scrolling by one row when
// it leaves the page.
void StepForward(PickerState& st, int step);
void StepBack(PickerState& st, int step);
// Entry 1, or the last entry: a move on the page that holds it, else that
// page drawn anew.
void GoTop(PickerState& st);
void GoBottom(PickerState& st);
// What Home and End do: in one column GoTop and GoBottom; in several, a
// move to the first or the last entry of the highlight's row on the page.
void HomeKey(PickerState& st);
void EndKey(PickerState& st);
// A page up or down, keeping the highlight's column; on the last page
// PageDown moves to the last entry.
void PageUp(PickerState& st);
void PageDown(PickerState& st);

}  // namespace picker
