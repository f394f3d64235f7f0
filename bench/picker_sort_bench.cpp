// Sorting a listing of 65,535 entries by each key: SortListing beside the
// gap-halving procedure walking the links, in the same run, on the same
// listings. Prints the times and their ratio, and checks that both leave
// the same order.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>

#include "picker/sorting.h"
#include "platform/heap.h"
#include "tests/support/literal_sort.h"

namespace {

namespace heap = platform::heap;
using picker::DirEntry;
using picker::PickerState;

constexpr int kEntries = 65535;

// A directory of household goods files and others: names from a small
// alphabet (many alike), a few extensions, sizes in records, dates over
// some years.
void BuildListing(PickerState& st, std::uint32_t seed) {
  std::mt19937 rng(seed);
  auto next = [&rng](std::uint32_t below) { return static_cast<std::uint32_t>(rng() % below); };
  const char* exts[] = {"HHG", "$HG", "TXT", "BAK", "", "DOC"};
  st.Head = st.Tail = st.LastAdded = nullptr;
  st.Count = 0;
  for (int i = 0; i < kEntries; ++i) {
    DirEntry* e = heap::New<DirEntry>();
    std::string name;
    const int length = 1 + static_cast<int>(next(8));
    for (int c = 0; c < length; ++c) name.push_back(static_cast<char>('A' + next(6)));
    platform::Assign(e->Name, name);
    platform::Assign(e->Ext, exts[next(6)]);
    const bool dir = next(20) == 0;
    e->Attr = dir ? 0x10 : 0x20;
    e->Size = dir ? 0 : static_cast<std::int32_t>(94 * next(2000));
    const std::uint32_t date = next(40) << 9 | (1 + next(12)) << 5 | (1 + next(28));
    e->Time = date << 16 | next(24) << 11;
    e->DosIndex = static_cast<std::uint16_t>(i + 1);
    testsupport::LinkAtTail(st, e);
  }
}

bool SameOrder(const PickerState& a, const PickerState& b) {
  const DirEntry* x = a.Head;
  const DirEntry* y = b.Head;
  for (; x && y; x = x->Next, y = y->Next) {
    if (x->DosIndex != y->DosIndex) return false;
  }
  return !x && !y;
}

template <typename Sort>
double Milliseconds(Sort sort) {
  const auto start = std::chrono::steady_clock::now();
  sort();
  const auto end = std::chrono::steady_clock::now();
  return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main() {
  heap::Start(std::size_t{256} << 20);
  const char* keyNames[] = {"", "DOS order", "name", "extension", "size", "date and time"};
  std::printf("%d entries          SortListing    list procedure   ratio  same order\n",
              kEntries);
  for (std::uint8_t key = 1; key <= 5; ++key) {
    const heap::Mark mark = heap::TakeMark();
    PickerState fast;
    PickerState literal;
    BuildListing(fast, 1000u + key);
    BuildListing(literal, 1000u + key);
    // DOS order on a listing in reading order has nothing to do: start it
    // from the name order.
    if (key == 1) {
      fast.SortKey = literal.SortKey = 2;
      picker::SortListing(fast);
      picker::SortListing(literal);
    }
    fast.SortKey = literal.SortKey = key;
    const double fastMs = Milliseconds([&] { picker::SortListing(fast); });
    const double literalMs = Milliseconds([&] { testsupport::LiteralSort(literal); });
    std::printf("%-18s %10.1f ms  %12.1f ms  %6.1fx  %s\n", keyNames[key], fastMs, literalMs,
                literalMs / fastMs, SameOrder(fast, literal) ? "yes" : "NO");
    heap::Release(mark);
  }
  return 0;
}
