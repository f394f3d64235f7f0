// Sorting a listing of 65,535 entries by each key: SortListing beside a
// std::sort of the same entries' keys (RankOf, built beforehand) and beside
// the gap-halving procedure walking the links, in the same run, on the same
// listings. Prints the times and the ratio of SortListing to std::sort, and
// checks that SortListing and the procedure leave the same order.
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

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

// A listing to be sorted by key with sort: DOS order on a listing in
// reading order has nothing to do, so it starts from the name order.
void ListingFor(PickerState& st, std::uint8_t key, void (*sort)(PickerState&)) {
  BuildListing(st, 1000u + key);
  if (key == 1) {
    st.SortKey = picker::kSortName;
    sort(st);
  }
  st.SortKey = key;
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

// The smallest and the middle value.
struct Spread {
  double Min = 0;
  double Median = 0;
};

Spread SpreadOf(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values.front(), values[values.size() / 2]};
}

}  // namespace

int main() {
  heap::Start(std::size_t{256} << 20);
  const char* keyNames[] = {"", "DOS order", "name", "extension", "size", "date and time"};
  constexpr int kRounds = 9;
  std::vector<double> fastMs[6];
  std::vector<double> keysMs[6];
  double literalMs[6] = {};
  bool same[6] = {};
  // The keys take turns in every round, so a disturbance of the machine
  // falls on all of them alike.
  for (int round = 0; round < kRounds; ++round) {
    for (std::uint8_t key = 1; key <= 5; ++key) {
      const heap::Mark mark = heap::TakeMark();
      PickerState fast;
      ListingFor(fast, key, picker::SortListing);
      std::vector<picker::SortRank> keys;
      for (const DirEntry* e = fast.Head; e; e = e->Next) keys.push_back(picker::RankOf(*e, key));
      fastMs[key].push_back(Milliseconds([&] { picker::SortListing(fast); }));
      keysMs[key].push_back(
          Milliseconds([&] { std::sort(keys.begin(), keys.end(), picker::RankLess); }));
      if (round == 0) {
        PickerState literal;
        ListingFor(literal, key, testsupport::LiteralSort);
        literalMs[key] = Milliseconds([&] { testsupport::LiteralSort(literal); });
        same[key] = SameOrder(fast, literal);
      }
      heap::Release(mark);
    }
  }
  std::printf("%d entries, %d rounds, min / median\n", kEntries, kRounds);
  std::printf("%-15s %17s  %17s  %13s  %14s  %s\n", "key", "SortListing", "std::sort of keys",
              "ratio", "list procedure", "same order");
  for (std::uint8_t key = 1; key <= 5; ++key) {
    const Spread fast = SpreadOf(fastMs[key]);
    const Spread keys = SpreadOf(keysMs[key]);
    std::printf("%-15s %5.1f / %5.1f ms  %5.1f / %5.1f ms  %5.2f / %5.2f  %11.1f ms  %s\n",
                keyNames[key], fast.Min, fast.Median, keys.Min, keys.Median, fast.Min / keys.Min,
                fast.Median / keys.Median, literalMs[key], same[key] ? "yes" : "NO");
  }
  return 0;
}
