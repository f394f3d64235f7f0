#include "picker/sorting.h"

// Placeholder until the sort is built: nothing is reordered.
namespace picker {

bool EntryGreater(const PickerState&, const DirEntry&, const DirEntry&) { return false; }
void SortListing(PickerState&) {}
void ResortListing(PickerState&) {}

}  // namespace picker
