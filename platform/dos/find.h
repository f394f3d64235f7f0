#pragma once
// find-first and find-next: the entries of a directory sorted by their DOS
// names byte by byte, preceded in every directory but the root by "." and
// "..", as far as the mask and the search attribute admit them. A search
// reads the directory once, when it starts.
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/strings.h"

namespace platform::dos {

struct FindState;  // the directory's entries in DOS order and the position
struct EndSearch {
  void operator()(FindState* state) const;
};

// A search record moves and is never copied, so two records never share one
// search; the record moved from finds nothing more.
struct SearchRec {
  std::uint8_t Attr = 0;
  std::uint32_t Time = 0;  // packed DOS date (high 16 bits) and time
  std::int32_t Size = 0;   // a file of 2 GiB or more shows 2147483647
  String<12> Name;         // DOS name, "NAME.EXT"
  std::unique_ptr<FindState, EndSearch> State;
};

// Searches the directory of pathMask ("C:\DATA\*.HHG") for entries that the
// mask and the search attribute admit; the first one goes into rec. The DOS
// interface takes at most 79 characters of the search text. Returns 0, or
// 3 (a path that leads nowhere), 15 (a drive without a disk) or 18 (nothing
// matches) when nothing is found.
int FindFirst(std::string_view pathMask, std::uint8_t searchAttr, SearchRec& rec);

// The next entry of the same search; 18 when there is none.
int FindNext(SearchRec& rec);

// Between these two, the searches of one directory share one read of it
// (names, DOS names and statuses), so the passes of one listing see one
// picture of the directory and read it once. Holds do not nest: a hold
// starts with a fresh read, and a release ends it.
void HoldDirectories();
void ReleaseDirectories();

}  // namespace platform::dos
