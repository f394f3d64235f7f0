#pragma once
// The picker window: geometry, frame, header, title, entries, the bar, and
// ReloadListing (the page and its moves are picker/paging.h).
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
// The entry of the page whose cell holds the screen cell at column, row (a
// long-form cell is the whole list row); 0 for a cell of no entry.
int EntryAtCell(const PickerState& st, int column, int row);

// Draws the empty window, reads the listing, sorts it when SortKey is not
// kSortDos, and shows it (or "No files ... ").
void ReloadListing(PickerState& st);
// Every later listing of a call: the old one given back (the heap returns to
// ListingMark), then ReloadListing.
void ReplaceListing(PickerState& st);

}  // namespace picker
