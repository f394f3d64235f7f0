#pragma once
// The picker window: geometry, frame, header, title, entries, the bar, the
// page and how it moves, and ReloadListing.
#include "picker/state.h"

namespace picker {

void ComputeLayout(PickerState& st);
void DrawFrame(const PickerState& st);
void DrawHeader(const PickerState& st);
void DrawTitle(const PickerState& st);

// The entry with display index k (k <= 1 gives the first of the view).
DirEntry* EntryAt(const PickerState& st, int k);
String<80> EntryFileName(const PickerState& st, int k);

void DrawEntry(const PickerState& st, int k);
void DrawBar(const PickerState& st, int k);
void DrawList(const PickerState& st);

int RowStart(const PickerState& st, int k);
void PageEnd(PickerState& st);
void FirstFromLast(PickerState& st);
void ScrollDown(PickerState& st);
void ScrollUp(PickerState& st);
void GoFirst(PickerState& st);
void GoLast(PickerState& st);
void Repage(PickerState& st);

// Draws the empty window, reads the listing, sorts it when SortKey is not 1,
// and shows it (or "No files ... ").
void ReloadListing(PickerState& st);

}  // namespace picker
