#include "picker/sorting.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <string_view>
#include <utility>

#include "kit/screen_write.h"
#include "kit/text_colours.h"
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
    case kSortDos:
      return DosGreater;
    case kSortName:
      return NameGreater;
    case kSortExt:
      return ExtGreater;
    case kSortSize:
      return SizeGreater;
    case kSortTime:
      return TimeGreater;
    default:
      return nullptr;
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

// The procedure of GapSortPacked walking the links, for when the heap has no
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

// The gap-halving procedure over packed keys: passes of compare-and-exchange
// over the pairs (k, k + gap); a pass that exchanged something is repeated
// with the same gap, and only a pass without an exchange halves it. A packed
// key is the rank of the entry's key among the listing's keys in the high 16
// bits and the entry's place in the low 16, so a is greater than b exactly
// when a > (b | 0xFFFF): equal keys are never exchanged.
constexpr std::uint32_t kPlaceBits = 0xFFFF;

bool PackedGreater(std::uint32_t a, std::uint32_t b) { return a > (b | kPlaceBits); }

// Pair by pair from the pair at from.
bool NarrowPass(std::uint32_t* keys, std::size_t n, std::size_t gap, std::size_t from = 0) {
  bool exchanged = false;
  for (std::size_t k = from; k + gap < n; ++k) {
    const std::uint32_t a = keys[k];
    const std::uint32_t b = keys[k + gap];
    const bool swap = PackedGreater(a, b);
    keys[k] = swap ? b : a;
    keys[k + gap] = swap ? a : b;
    exchanged |= swap;
  }
  return exchanged;
}

// Four pairs at a time: with a gap of at least four, no pair of a group
// reads what another pair of the same group writes, so the group gives what
// the pairs one by one give. Below a gap of eight a group would read what
// the group before has just written, half from one store and half from
// another, which the processor cannot forward: pair by pair is faster.
using Lanes = std::uint32_t __attribute__((vector_size(16)));
using SignedLanes = std::int32_t __attribute__((vector_size(16)));
constexpr std::size_t kLanes = sizeof(Lanes) / sizeof(std::uint32_t);
constexpr std::size_t kWideGap = 2 * kLanes;

bool WidePass(std::uint32_t* keys, std::size_t n, std::size_t gap) {
  Lanes any{};
  std::size_t k = 0;
  for (; k + kLanes + gap <= n; k += kLanes) {
    Lanes a;
    Lanes b;
    std::memcpy(&a, keys + k, sizeof a);
    std::memcpy(&b, keys + k + gap, sizeof b);
    // The ranks, 0..65535, compare the same as signed numbers, which every
    // vector unit compares directly.
    const auto swap = reinterpret_cast<Lanes>(reinterpret_cast<SignedLanes>(a >> 16) >
                                              reinterpret_cast<SignedLanes>(b >> 16));
    const Lanes low = (a & ~swap) | (b & swap);
    const Lanes high = (b & ~swap) | (a & swap);
    std::memcpy(keys + k, &low, sizeof low);
    std::memcpy(keys + k + gap, &high, sizeof high);
    any |= swap;
  }
  bool exchanged = false;
  for (std::size_t lane = 0; lane < kLanes; ++lane) exchanged |= any[lane] != 0;
  return NarrowPass(keys, n, gap, k) || exchanged;
}

// With a gap of one the greater of each pair is the first of the next: it
// stays in a register.
bool AdjacentPass(std::uint32_t* keys, std::size_t n) {
  bool exchanged = false;
  std::uint32_t carried = keys[0];
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const std::uint32_t b = keys[k + 1];
    const bool swap = PackedGreater(carried, b);
    keys[k] = swap ? b : carried;
    carried = swap ? carried : b;
    exchanged |= swap;
  }
  keys[n - 1] = carried;
  return exchanged;
}

void GapSortPacked(std::uint32_t* keys, std::size_t n) {
  std::size_t gap = n / 2;
  while (gap > 0) {
    const bool exchanged = gap >= kWideGap ? WidePass(keys, n, gap)
                           : gap > 1       ? NarrowPass(keys, n, gap)
                                           : AdjacentPass(keys, n);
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

}  // namespace

SortRank RankOf(const DirEntry& e, std::uint8_t sortKey) {
  SortRank r;
  const std::uint64_t name = TextBits(View(e.Name), 8);
  const std::uint64_t nameLength = Length(e.Name);
  const std::uint64_t ext = TextBits(View(e.Ext), 3) << 8 | Length(e.Ext);  // 32 bits
  switch (sortKey) {
    case kSortDos:
      r.Hi = e.DosIndex;
      break;
    case kSortName:
      r.Hi = name;
      r.Lo = nameLength << 32 | ext;
      break;
    case kSortExt:
      r.Hi = ext << 32 | name >> 32;
      r.Lo = (name & 0xFFFFFFFFu) << 32 | nameLength;
      break;
    case kSortSize:
      r.Hi = SignedBits(e.Size);
      break;
    case kSortTime:
      r.Hi = SignedBits(static_cast<std::int32_t>(e.Time));
      break;
    default:
      break;
  }
  return r;
}

bool RankLess(const SortRank& a, const SortRank& b) {
  return a.Hi != b.Hi ? a.Hi < b.Hi : a.Lo < b.Lo;
}

namespace {

struct Ranked {
  SortRank Rank;
  std::uint32_t Place = 0;
};

constexpr std::size_t kDigitValues = 1 << 16;

// The 16-bit digit d of a key, 0 the least significant (Lo before Hi).
std::uint32_t DigitOf(const SortRank& r, int d) {
  const std::uint64_t word = d < 4 ? r.Lo : r.Hi;
  return static_cast<std::uint32_t>(word >> (16 * (d % 4)) & 0xFFFF);
}

// Sorts by key, a stable counting pass per 16-bit digit from the least
// significant one; the digits that are the same in every key cost nothing.
// spare and counts (kDigitValues) are working room. Returns the array that
// holds the result, ranked or spare.
Ranked* RadixSort(Ranked* ranked, Ranked* spare, std::uint32_t* counts, std::size_t n) {
  SortRank varies;  // the bits in which some key differs from the first
  for (std::size_t k = 0; k < n; ++k) {
    varies.Hi |= ranked[k].Rank.Hi ^ ranked[0].Rank.Hi;
    varies.Lo |= ranked[k].Rank.Lo ^ ranked[0].Rank.Lo;
  }
  for (int d = 0; d < 8; ++d) {
    if (DigitOf(varies, d) == 0) continue;
    std::fill(counts, counts + kDigitValues, 0u);
    for (std::size_t k = 0; k < n; ++k) ++counts[DigitOf(ranked[k].Rank, d)];
    std::uint32_t start = 0;
    for (std::size_t v = 0; v < kDigitValues; ++v) {
      const std::uint32_t c = counts[v];
      counts[v] = start;
      start += c;
    }
    for (std::size_t k = 0; k < n; ++k) spare[counts[DigitOf(ranked[k].Rank, d)]++] = ranked[k];
    std::swap(ranked, spare);
  }
  return ranked;
}

// A block of the heap for count elements of T, or nullptr.
template <typename T>
T* Room(std::size_t count) {
  const std::size_t bytes = count * sizeof(T);
  return static_cast<T*>(heap::MaxAvail() >= bytes ? heap::Allocate(bytes) : nullptr);
}

// Runs the procedure over the packed keys of the entries, then writes the
// contents back along the list in the order reached. False, with nothing
// changed, when the heap cannot hold the working arrays.
bool SortThroughArray(PickerState& st, std::size_t n) {
  const heap::Mark mark = heap::TakeMark();
  auto* copies = Room<DirEntry>(n);
  auto* ranked = copies ? Room<Ranked>(n) : nullptr;
  auto* spare = ranked ? Room<Ranked>(n) : nullptr;
  auto* counts = spare ? Room<std::uint32_t>(kDigitValues) : nullptr;
  auto* keys = counts ? Room<std::uint32_t>(n) : nullptr;
  if (!keys) {
    heap::Release(mark);
    return false;
  }
  std::size_t count = 0;
  for (DirEntry* e = st.Head; e && count < n; e = e->Next) {
    new (&copies[count]) DirEntry(*e);
    new (&ranked[count]) Ranked{RankOf(*e, st.SortKey), static_cast<std::uint32_t>(count)};
    ++count;
  }
  // The rank of a key among the listing's keys, equal keys alike: it fits
  // in 16 bits, as the place does.
  ranked = RadixSort(ranked, spare, counts, count);
  std::uint32_t rank = 0;
  for (std::size_t k = 0; k < count; ++k) {
    if (k > 0 && RankLess(ranked[k - 1].Rank, ranked[k].Rank)) ++rank;
    keys[ranked[k].Place] = rank << 16 | ranked[k].Place;
  }
  // Keys all different leave one order, the sorted one; equal keys end
  // where the procedure leaves them.
  if (rank + 1 < count) {
    GapSortPacked(keys, count);
  } else {
    for (std::size_t k = 0; k < count; ++k) keys[k] = ranked[k].Place;
  }
  std::size_t k = 0;
  for (DirEntry* e = st.Head; e && k < count; e = e->Next) {
    CopyContents(*e, copies[keys[k++] & kPlaceBits]);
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
  kit::WriteAt(st.BoxLeft + 2, st.ListTop + 1, Options.FileFore + kit::kBlink, Options.ListBack,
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
