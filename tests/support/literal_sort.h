#pragma once
// Listings built by hand and the gap-halving list procedure exactly as
// written, which SortListing must match order for order. LiteralSort is the
// reference the tests check SortListing against (SortListing sorts an array
// of keys for speed), so it stays a copy and must not call SortListing.
#include <utility>

#include "picker/sorting.h"
#include "picker/state.h"

namespace testsupport {

// Links an entry at the tail of the listing, as the reader leaves it.
inline void LinkAtTail(picker::PickerState& st, picker::DirEntry* e) {
  e->Prev = st.Tail;
  e->Next = nullptr;
  if (st.Tail)
    st.Tail->Next = e;
  else
    st.Head = e;
  st.Tail = st.LastAdded = e;
  ++st.Count;
}

// The procedure as written: the pair walks the links, and an exchange
// moves every field but the links.
inline void LiteralSort(picker::PickerState& st) {
  const int n = st.Count;
  int gap = n / 2;
  while (gap > 0) {
    bool exchanged = false;
    picker::DirEntry* a = st.Head;
    picker::DirEntry* b = a;
    for (int i = 0; i < gap; ++i) b = b->Next;
    for (int k = 1; k <= n - gap; ++k) {
      if (picker::EntryGreater(st, *a, *b)) {
        std::swap(*a, *b);
        std::swap(a->Prev, b->Prev);
        std::swap(a->Next, b->Next);
        exchanged = true;
      }
      a = a->Next;
      b = b->Next;
    }
    if (!exchanged) gap /= 2;
  }
}

}  // namespace testsupport
