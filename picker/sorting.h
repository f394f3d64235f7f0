#pragma once
// Sorting the listing in place by SortKey (kSortDos ... kSortTime). The view
// direction is Ascending.
#include <cstdint>

#include "picker/state.h"

namespace picker {

// True when a belongs after b under the current SortKey.
bool EntryGreater(const PickerState& st, const DirEntry& a, const DirEntry& b);
// An entry's key under one sort key as two numbers that order, high then
// low, exactly as the entries do under that key: built once per entry, so
// that a comparison is two integer ones.
struct SortRank {
  std::uint64_t Hi = 0;
  std::uint64_t Lo = 0;
};
SortRank RankOf(const DirEntry& e, std::uint8_t sortKey);
bool RankLess(const SortRank& a, const SortRank& b);

// Sorts the listing's contents in place; the links stay.
void SortListing(PickerState& st);
// The "Sorting files" notice, shown on the screen before the sort, the sort,
// and the return to the top.
void ResortListing(PickerState& st);

// The sort keys Alt-D, Alt-N, Alt-E, Alt-S, Alt-T: with SortEnabled, a key
// other than the one in force becomes SortKey and the listing is resorted.
void ChooseSortKey(PickerState& st, std::uint8_t sortKey);
// Alt-O: with SortEnabled, the view is reversed and the top entry highlighted.
void ToggleOrder(PickerState& st);

}  // namespace picker
