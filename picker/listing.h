#pragma once
// The directory listing: reading Directory into the entries of PickerState.
#include <cstdint>

#include "picker/state.h"
#include "platform/dos/dos.h"

namespace picker {

// Count is 16 bits: a listing holds at most this many entries. A directory
// with more stops being read there, with the entries read so far kept; that
// is a full listing, not a memory shortage, so OutOfMemory stays clear.
constexpr std::uint16_t kMaxEntries = 65535;

// Reads Directory anew into an empty listing: counters to 0, OutOfMemory
// cleared, ListingMark taken, then the directory pass and the file pass.
void ReadListing(PickerState& st);
// One find-first / find-next pass over Directory + pattern with the search
// attribute. The blinking "Reading files" notice is written and the screen
// shown before the pass reads; every entry is preceded by a free-memory
// check (two entries before the first find).
void ReadPass(PickerState& st, const String<80>& pattern, std::uint8_t searchAttr);
// Filters the entry just found and appends it to the listing; sets
// OutOfMemory when the heap refuses the entry.
void AddEntry(PickerState& st, const platform::dos::SearchRec& found, std::uint8_t searchAttr);

// The directory bit of an attribute byte.
bool IsDirectory(std::uint8_t attr);

}  // namespace picker
