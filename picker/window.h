#pragma once
// The picker window: geometry, frame, header, title, entries, the bar, the
// page and how it moves, and ReloadListing.
#include "picker/state.h"

namespace picker {

// BoxLeft, BoxRight, BoxTop, ListTop, BoxBottom and ListRows from the
// options, LongForm and ScreenRows (the zoom is the callers').
void ComputeLayout(PickerState& st);
// Clears the window area and draws the frame, the shadow of styles 5..9 and
// the separator under the header.
void DrawFrame(const PickerState& st);
// The key hints, the counters and the title (the narrow form for a short
// form of fewer than 3 columns; the title alone without a header).
void DrawHeader(const PickerState& st);
// Directory and NameMask, cut at the front behind a character 17 when long.
void DrawTitle(const PickerState& st);

// The entry with display index k, walking from Head (ascending) or Tail;
// k <= 1 gives the first of the view, k past the end nullptr.
DirEntry* EntryAt(const PickerState& st, int k);
// Name, and "." with Ext when there is one; empty past the end.
String<80> EntryFileName(const PickerState& st, int k);

// The cell of entry k in its own colours (DirFore or FileFore) or as the
// bar; nothing when k is not on the page.
void DrawEntry(const PickerState& st, int k);
void DrawBar(const PickerState& st, int k);
// Every cell of the page and the bar on Cursor; the page is walked once.
void DrawList(const PickerState& st);

// The entries of a full page: Columns x ListRows.
int PageSize(const PickerState& st);
// The first index of the list row that holds entry k.
int RowStart(const PickerState& st, int k);
// LastShown: the end of a full page from FirstShown, at most Count.
void PageEnd(PickerState& st);
// FirstShown such that the row of LastShown is the bottom list row (at
// least 1).
void FirstFromLast(PickerState& st);
// One list row down or up, then the page is redrawn.
void ScrollDown(PickerState& st);
void ScrollUp(PickerState& st);
// The first page with the bar on entry 1; the last page (one column) with
// the bar on the last entry.
void GoFirst(PickerState& st);
void GoLast(PickerState& st);
// After a change of form: the page of the grid 1, 1 + P, ... that holds
// Cursor, the last one ending at Count and filled upwards.
void Repage(PickerState& st);

// Draws the empty window, reads the listing, sorts it when SortKey is not 1,
// and shows it (or "No files ... ").
void ReloadListing(PickerState& st);
// Every later listing of a call: the old one given back (the heap returns to
// ListingMark), then ReloadListing.
void ReplaceListing(PickerState& st);

}  // namespace picker
