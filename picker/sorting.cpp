#include "picker/sorting.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <string_view>
#include <utility>

#include "kit/screen_write.h"
#include "picker/options.h"
#include "picker/paging.h"
#include "platform/console.h"
#include "platform/heap.h"

namespace picker {
namespace {

namespace heap = platform::heap;

// Texts compare by byte value (char_traits<char> compares as unsigned char);
// a text that begins the other comes first.
int CompareText(std::string_view a, std::string_view b) { return a.compare(b); }

bool DosGreater(const DirEntry& a, const DirEntry& b) { return a.DosIndex > b.DosIndex; }

bool NameGreater(const DirEntry& a, const DirEntry& b) {
  const int byName = CompareText(View(a.Name), View(b.Name));
  return byName != 0 ? byName > 0 : CompareText(View(a.Ext), View(b.Ext)) > 0;
}

bool ExtGreater(const DirEntry& a, const DirEntry& b) {
  const int byExt = CompareText(View(a.Ext), View(b.Ext));
  return byExt != 0 ? byExt > 0 : CompareText(View(a.Name), View(b.Name)) > 0;
}

bool SizeGreater(const DirEntry& a, const DirEntry& b) { return a.Size > b.Size; }

// The packed DOS value as a signed number: a year field of 64 or more sorts
// before every earlier date.
bool TimeGreater(const DirEntry& a, const DirEntry& b) {
  return static_cast<std::int32_t>(a.Time) > static_cast<std::int32_t>(b.Time);
}

using Greater = bool (*)(const DirEntry&, const DirEntry&);

Greater GreaterFor(std::uint8_t sortKey) {
  switch (sortKey) {
    case kSortDos: return DosGreater;
    case kSortName: return NameGreater;
    case kSortExt: return ExtGreater;
    case kSortSize: return SizeGreater;
    case kSortTime: return TimeGreater;
    default: return nullptr;
  }
}

// Everything but the links.
void CopyContents(DirEntry& to, const DirEntry& from) {
  DirEntry* const prev = to.Prev;
  DirEntry* const next = to.Next;
  to = from;
  to.Prev = prev;
  to.Next = next;
}

void ExchangeContents(DirEntry& a, DirEntry& b) {
  const DirEntry saved = a;
  CopyContents(a, b);
  CopyContents(b, saved);
}

// The procedure of GapSortRanks walking the links, for when the heap has no
// room for the working arrays: two entries gap links apart move along
// together.
void GapSortLinks(PickerState& st, std::size_t n, Greater greater) {
  std::size_t gap = n / 2;
  while (gap > 0) {
    bool exchanged = false;
    DirEntry* first = st.Head;
    DirEntry* second = first;
    for (std::size_t i = 0; i < gap && second; ++i) second = second->Next;
    for (std::size_t k = 0; k + gap < n && second; ++k) {
      if (greater(*first, *second)) {
        ExchangeContents(*first, *second);
        exchanged = true;
      }
      first = first->Next;
      second = second->Next;
    }
    if (!exchanged) gap /= 2;
  }
}

// An entry's key as two numbers that compare, high then low, exactly as the
// entries do under one sort key, and the entry's place in the list.
struct Rank {
  std::uint64_t Hi = 0;
  std::uint64_t Lo = 0;
  std::uint32_t Index = 0;
};

bool RankGreater(const Rank& a, const Rank& b) { return a.Hi != b.Hi ? a.Hi > b.Hi : a.Lo > b.Lo; }

// The gap-halving procedure: passes of compare-and-exchange over the pairs
// (k, k + gap); a pass that exchanged something is repeated with the same
// gap, and only a pass without an exchange halves it.
void GapSortRanks(Rank* ranks, std::size_t n) {
  std::size_t gap = n / 2;
  while (gap > 0) {
    bool exchanged = false;
    for (std::size_t k = 0; k + gap < n; ++k) {
      if (RankGreater(ranks[k], ranks[k + gap])) {
        std::swap(ranks[k], ranks[k + gap]);
        exchanged = true;
      }
    }
    if (!exchanged) gap /= 2;
  }
}

// The bytes of a text big-endian in width bytes, padded with zeros. Zero
// padding and then the length order texts as the byte comparison does,
// zero bytes included.
std::uint64_t TextBits(std::string_view text, std::size_t width) {
  std::uint64_t bits = 0;
  for (std::size_t i = 0; i < width; ++i) {
    bits = bits << 8 | (i < text.size() ? static_cast<std::uint8_t>(text[i]) : 0u);
  }
  return bits;
}

// A signed 32-bit value as an unsigned one of the same order.
std::uint64_t SignedBits(std::int32_t value) {
  return static_cast<std::uint32_t>(value) ^ 0x80000000u;
}

Rank RankOf(const DirEntry& e, std::uint8_t sortKey, std::uint32_t index) {
  Rank r;
  r.Index = index;
  const std::uint64_t name = TextBits(View(e.Name), 8);
  const std::uint64_t nameLength = Length(e.Name);
  const std::uint64_t ext = TextBits(View(e.Ext), 3) << 8 | Length(e.Ext);  // 32 bits
  switch (sortKey) {
    case kSortDos: r.Hi = e.DosIndex; break;
    case kSortName:
      r.Hi = name;
      r.Lo = nameLength << 32 | ext;
      break;
    case kSortExt:
      r.Hi = ext << 32 | name >> 32;
      r.Lo = (name & 0xFFFFFFFFu) << 32 | nameLength;
      break;
    case kSortSize: r.Hi = SignedBits(e.Size); break;
    case kSortTime: r.Hi = SignedBits(static_cast<std::int32_t>(e.Time)); break;
    default: break;
  }
  return r;
}

// Runs the procedure over an array of the entries' ranks, then writes the
// contents back along the list in the order reached. False, with nothing
// changed, when the heap cannot hold the ranks and a copy of the contents.
bool SortThroughArray(PickerState& st, std::size_t n) {
  const heap::Mark mark = heap::TakeMark();
  if (heap::MaxAvail() < n * sizeof(DirEntry)) return false;
  auto* copies = static_cast<DirEntry*>(heap::Allocate(n * sizeof(DirEntry)));
  if (!copies || heap::MaxAvail() < n * sizeof(Rank)) {
    heap::Release(mark);
    return false;
  }
  auto* ranks = static_cast<Rank*>(heap::Allocate(n * sizeof(Rank)));
  if (!ranks) {
    heap::Release(mark);
    return false;
  }
  std::size_t count = 0;
  for (DirEntry* e = st.Head; e && count < n; e = e->Next) {
    new (&copies[count]) DirEntry(*e);
    new (&ranks[count]) Rank(RankOf(*e, st.SortKey, static_cast<std::uint32_t>(count)));
    ++count;
  }
  GapSortRanks(ranks, count);
  std::size_t k = 0;
  for (DirEntry* e = st.Head; e && k < count; e = e->Next) {
    CopyContents(*e, copies[ranks[k++].Index]);
  }
  heap::Release(mark);
  return true;
}

}  // namespace

bool EntryGreater(const PickerState& st, const DirEntry& a, const DirEntry& b) {
  const Greater greater = GreaterFor(st.SortKey);
  return greater && greater(a, b);
}

void SortListing(PickerState& st) {
  const std::size_t n = st.Count;
  const Greater greater = GreaterFor(st.SortKey);
  if (n < 2 || !greater) return;
  if (!SortThroughArray(st, n)) GapSortLinks(st, n, greater);
}

void ResortListing(PickerState& st) {
  kit::ClearRect(st.BoxLeft + 1, st.ListTop + 1, st.BoxRight - 1, st.BoxBottom - 1,
                 Options.FileFore, Options.ListBack);
  kit::WriteAt(st.BoxLeft + 2, st.ListTop + 1, Options.FileFore + 0x80, Options.ListBack,
               "Sorting files");
  platform::console::Present();  // the notice is seen while the sort works
  SortListing(st);
  GoFirst(st);
}

void ChooseSortKey(PickerState& st, std::uint8_t sortKey) {
  if (!Options.SortEnabled || st.SortKey == sortKey) return;
  st.SortKey = sortKey;
  ResortListing(st);
}

void ToggleOrder(PickerState& st) {
  if (!Options.SortEnabled) return;
  st.Ascending = !st.Ascending;
  GoFirst(st);
}

}  // namespace picker
