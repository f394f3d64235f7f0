/*
 * Listings sorted by picker::SortListing are compared with the same listing sorted by LiteralSort,
 * or with orders written out by hand. BuildListing makes a list on the shared heap, Take copies
 * its contents and node addresses, and ExpectSameContents compares two such copies. Releasing a
 * mark or restarting the heap ends the life of a list, so it has to be built again before further
 * use. Other tests cover the memory the sort takes, the case where there is too little, and
 * EntryGreater.
 */
#include "picker/sorting.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "picker/listing.h"
#include "platform/heap.h"
#include "tests/support/literal_sort.h"
#include "tests/support/picker_fixture.h"

namespace {

namespace heap = platform::heap;
using picker::DirEntry;
using picker::PickerState;
using testsupport::LinkAtTail;
using testsupport::ListedNames;
using testsupport::LiteralSort;

// The values of one entry without links or DosIndex, so that the same data can build two separate
// lists.
struct Content {
  std::string Name;
  std::string Ext;
  std::int32_t Size;
  std::uint32_t Time;
  std::uint8_t Attr;
};

Content File(std::string name, std::string ext = "", std::int32_t size = 0, std::uint32_t time = 0,
             std::uint8_t attr = 0x20) {
  return {std::move(name), std::move(ext), size, time, attr};
}

// Date in the high 16 bits (year - 1980 from bit 9), time in the low ones.
std::uint32_t Packed(int yearField, int month, int day, int hours = 0, int minutes = 0) {
  // A year field of 64 gives 64 << 9 = 0x8000, which becomes the top bit of the packed value. As a
  // signed number such a stamp is negative.
  const std::uint32_t date = static_cast<std::uint32_t>(yearField << 9 | month << 5 | day);
  const std::uint32_t time = static_cast<std::uint32_t>(hours << 11 | minutes << 5);
  return date << 16 | time;
}

// A listing on the heap in reading order, DosIndex 1..n, as the reader leaves it.
void BuildListing(PickerState& st, const std::vector<Content>& contents) {
  // Drops the old list without freeing it. Its nodes belong to the heap and go when a mark is
  // released or the heap restarts.
  st.Head = st.Tail = st.LastAdded = nullptr;
  st.Count = 0;
  for (const Content& c : contents) {
    DirEntry* e = heap::New<DirEntry>();
    // A fatal assertion needs a void function and leaves only this one; the calling test goes on.
    ASSERT_NE(e, nullptr);
    platform::Assign(e->Name, c.Name);
    platform::Assign(e->Ext, c.Ext);
    e->Size = c.Size;
    e->Time = c.Time;
    e->Attr = c.Attr;
    // Count still holds the number of entries linked before this one, so the first gets 1.
    e->DosIndex = static_cast<std::uint16_t>(st.Count + 1);
    LinkAtTail(st, e);
  }
}

// Follows Prev from Tail, so a broken back link shows even when the forward order is right.
std::vector<std::string> Backwards(const PickerState& st) {
  std::vector<std::string> out;
  for (const DirEntry* e = st.Tail; e; e = e->Prev) out.push_back(testsupport::NameOf(*e));
  return out;
}

// The entries are copies and keep their values when the list is sorted later. The addresses are
// only for comparing.
struct Snapshot {
  std::vector<DirEntry> Entries;  // contents along the list
  std::vector<const DirEntry*> Links;
};

Snapshot Take(const PickerState& st) {
  Snapshot s;
  for (const DirEntry* e = st.Head; e; e = e->Next) {
    s.Entries.push_back(*e);
    s.Links.push_back(e);
  }
  return s;
}

// DosIndex differs for each entry of a list, so it tells even entries with equal keys apart and is
// checked first. Prev and Next are left out, since the two lists lie at different addresses.
void ExpectSameContents(const Snapshot& got, const Snapshot& want) {
  ASSERT_EQ(got.Entries.size(), want.Entries.size());
  for (std::size_t i = 0; i < got.Entries.size(); ++i) {
    const DirEntry& g = got.Entries[i];
    const DirEntry& w = want.Entries[i];
    ASSERT_EQ(g.DosIndex, w.DosIndex) << "position " << i + 1;
    ASSERT_TRUE(platform::Equal(g.Name, w.Name));
    ASSERT_TRUE(platform::Equal(g.Ext, w.Ext));
    ASSERT_EQ(g.Size, w.Size);
    ASSERT_EQ(g.Time, w.Time);
    ASSERT_EQ(g.Attr, w.Attr);
  }
}

// Many equal keys: few names, extensions, sizes and times.
std::vector<Content> RandomContents(std::mt19937& rng, int n) {
  // A zero byte and a byte above 127 check that texts compare as bytes.
  const std::string names[] = {"A", "AB", "..", std::string("A\0", 2), "\xE9"};
  // The explicit length keeps the zero byte; built from the literal alone, the string would end
  // before it.
  const std::string exts[] = {"", "HHG", "HH", std::string("H\0", 2)};
  // 0 stands twice to make ties frequent, and -5 checks that sizes compare as signed numbers.
  const std::int32_t sizes[] = {0, 0, 94, 1000, -5};
  const std::uint32_t times[] = {Packed(10, 1, 1), Packed(10, 1, 1, 5), Packed(70, 2, 2),
                                 Packed(0, 1, 1)};
  std::vector<Content> out;
  for (int i = 0; i < n; ++i) {
    // Separate statements fix the order of the random draws. Inside one argument list the order
    // would be left to the compiler, and the same seed could give different listings.
    const std::string& name = names[rng() % 5];
    const std::string& ext = exts[rng() % 4];
    const std::int32_t size = sizes[rng() % 5];
    const std::uint32_t time = times[rng() % 4];
    out.push_back(File(name, ext, size, time, rng() % 3 == 0 ? 0x10 : 0x20));
  }
  return out;
}

// The keys in a row in which each sort starts from the order of others.
constexpr std::uint8_t kKeyRun[] = {picker::kSortName, picker::kSortSize, picker::kSortExt,
                                    picker::kSortTime, picker::kSortDos,  picker::kSortTime,
                                    picker::kSortName};

class SortTest : public ::testing::Test {
 protected:
  // 64 MiB, started anew for each test, so nothing allocated by an earlier test remains.
  void SetUp() override { heap::Start(std::size_t{64} << 20); }
  PickerState st;
};

TEST_F(SortTest, LeavesExactlyTheOrderOfTheListProcedure) {
  // With a fixed seed mt19937 yields the same numbers everywhere, so a failing listing can be
  // produced again.
  std::mt19937 rng(20240601);
  for (int n : {0, 1, 2, 3, 4, 5, 8, 17, 100, 1001, 4000}) {
    for (int round = 0; round < 3; ++round) {
      const std::vector<Content> contents = RandomContents(rng, n);
      // Each key in turn on the same listing, so that a sort also starts
      // from the order an earlier sort left.
      for (std::uint8_t key : kKeyRun) {
        const heap::Mark mark = heap::TakeMark();
        PickerState literal;
        BuildListing(literal, contents);
        BuildListing(st, contents);
        // Brings both lists to the order that the keys before this one in the run leave behind.
        // For kSortExt they are sorted by name, then by size, and then the loop stops.
        for (std::uint8_t earlier : kKeyRun) {
          if (earlier == key) break;
          literal.SortKey = st.SortKey = earlier;
          LiteralSort(literal);
          picker::SortListing(st);
        }
        literal.SortKey = st.SortKey = key;
        // The sort moves contents between nodes and leaves the nodes linked as they are. A pointer
        // kept across a sort therefore stays valid but may show another entry.
        const Snapshot linksBefore = Take(st);
        LiteralSort(literal);
        picker::SortListing(st);
        // Adds the size and key to a failure inside ExpectSameContents, which knows only the
        // position.
        SCOPED_TRACE("n " + std::to_string(n) + ", key " + std::to_string(key));
        ExpectSameContents(Take(st), Take(literal));
        EXPECT_EQ(Take(st).Links, linksBefore.Links) << "the links stay where they are";
        // Frees both lists, which would otherwise pile up over the rounds. The pointers in st are
        // stale from here until BuildListing resets them.
        heap::Release(mark);
      }
    }
  }
}

// A full listing of many different keys, some of them twice: the ranks
// and places of the packed keys use all their bits.
TEST_F(SortTest, AFullListingOfManyDifferentKeysLeavesTheOrderOfTheListProcedure) {
  std::mt19937 rng(65535);
  std::vector<Content> contents;
  for (int i = 0; i < picker::kMaxEntries; ++i) {
    std::string name;
    for (int c = 0; c < 1 + static_cast<int>(rng() % 8); ++c) {
      // Adding 0 to 42 to '0' gives the characters from '0' to 'Z', so digits, punctuation and
      // capitals all occur.
      name.push_back(static_cast<char>('0' + rng() % 43));
    }
    // Sizes stay below 40000. The largest time is 49999 << 13, which is under 2^31, so no stamp
    // here is negative.
    contents.push_back(File(name, rng() % 2 ? "HHG" : "", static_cast<std::int32_t>(rng() % 40000),
                            static_cast<std::uint32_t>(rng() % 50000) << 13));
  }
  for (std::uint8_t key : {picker::kSortName, picker::kSortSize, picker::kSortTime}) {
    const heap::Mark mark = heap::TakeMark();
    PickerState literal;
    BuildListing(literal, contents);
    BuildListing(st, contents);
    literal.SortKey = st.SortKey = key;
    LiteralSort(literal);
    picker::SortListing(st);
    SCOPED_TRACE("key " + std::to_string(key));
    ExpectSameContents(Take(st), Take(literal));
    heap::Release(mark);
  }
}

TEST_F(SortTest, WithoutRoomForItsArraysSortsTheListItself) {
  std::mt19937 rng(7);
  const std::vector<Content> contents = RandomContents(rng, 600);
  for (std::uint8_t key = 1; key <= 5; ++key) {
    // Each key starts with an empty heap of 1 MiB, which also discards the block that filled it
    // for the key before.
    heap::Start(std::size_t{1} << 20);
    PickerState literal;
    BuildListing(literal, contents);
    BuildListing(st, contents);
    literal.SortKey = st.SortKey = key;
    // Leave less than the working arrays would need.
    heap::Allocate(heap::MaxAvail() - 100);
    // About 100 bytes are left at this point. Sorting must still give the full order and leave the
    // free space as it was.
    const std::size_t freeBefore = heap::MaxAvail();
    LiteralSort(literal);
    picker::SortListing(st);
    SCOPED_TRACE("key " + std::to_string(key));
    ExpectSameContents(Take(st), Take(literal));
    EXPECT_EQ(heap::MaxAvail(), freeBefore);
  }
}

// Here the heap has ample room, so this checks the memory after a sort that can have its arrays;
// the test above covers the one that cannot.
TEST_F(SortTest, GivesBackTheMemoryOfItsArrays) {
  std::mt19937 rng(3);
  BuildListing(st, RandomContents(rng, 500));
  const std::size_t freeBefore = heap::MaxAvail();
  st.SortKey = picker::kSortName;
  picker::SortListing(st);
  EXPECT_EQ(heap::MaxAvail(), freeBefore);
}

// Ascending lists the expected names from Head to Tail, with a dot before an extension that is not
// empty.
struct OrderCase {
  const char* What;
  std::uint8_t Key;
  std::vector<Content> Listing;
  std::vector<std::string> Ascending;
};

void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.What; }

// SortTest already derives from testing::Test, so only the parameter interface is added.
// TestWithParam would bring in a second Test base.
class SortOrderTest : public SortTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(SortOrderTest, AscendingAndItsExactReverse) {
  const OrderCase& c = GetParam();
  BuildListing(st, c.Listing);
  st.SortKey = c.Key;
  picker::SortListing(st);
  EXPECT_EQ(ListedNames(st), c.Ascending);
  std::vector<std::string> reverse(c.Ascending.rbegin(), c.Ascending.rend());
  // This reads the same sorted list from its tail; no second sort takes place.
  EXPECT_EQ(Backwards(st), reverse);
}

const Content kDir = File("..", "", 0, Packed(10, 1, 1), 0x10);

// Names compare by byte value: "-" is 0x2D, "." 0x2E and "1" 0x31, so ".." falls between -X and
// 1X. Equal names are ordered by extension, so NEW.BAK precedes NEW.HHG, and an empty extension
// comes before the others. Times compare as signed numbers: year fields 64 and 120 set the top
// bit, which puts 2044 and 2100 ahead of 1980. Key 9 matches no order and leaves the list alone.
INSTANTIATE_TEST_SUITE_P(
    Examples, SortOrderTest,
    ::testing::Values(
        OrderCase{"name",
                  picker::kSortName,
                  {File("OLD", "TXT"), File("NEW", "HHG"), kDir, File("NEW", "BAK")},
                  {"..", "NEW.BAK", "NEW.HHG", "OLD.TXT"}},
        OrderCase{"name: punctuation, the parent, digits, letters",
                  picker::kSortName,
                  {File("A"), File("1X"), kDir, File("-X"), File("!X"), File("(X")},
                  {"!X", "(X", "-X", "..", "1X", "A"}},
        OrderCase{"name: a shorter text first, bytes as unsigned",
                  picker::kSortName,
                  {File("\x80"), File("ABC"), File("Z"), File("AB")},
                  {"AB", "ABC", "Z", "\x80"}},
        OrderCase{"extension, ties by name",
                  picker::kSortExt,
                  {File("B", "TXT"), File("SUB", "", 0, 0, 0x10), File("A", "TXT"), kDir,
                   File("C", "HHG"), File("A", "1")},
                  {"..", "SUB", "A.1", "C.HHG", "A.TXT", "B.TXT"}},
        OrderCase{"size, signed",
                  picker::kSortSize,
                  {File("BIG", "", 2000000000), File("ONE", "", 1), File("TEN", "", 10)},
                  {"ONE", "TEN", "BIG"}},
        OrderCase{"date and time: a year field of 64 or more first",
                  picker::kSortTime,
                  {File("Y2010", "", 0, Packed(30, 6, 1)), File("Y2044", "", 0, Packed(64, 1, 1)),
                   File("NOON", "", 0, Packed(30, 6, 1, 12)), File("Y1980", "", 0, Packed(0, 1, 1)),
                   File("Y2100", "", 0, Packed(120, 1, 1))},
                  {"Y2044", "Y2100", "Y1980", "Y2010", "NOON"}},
        OrderCase{"any other key changes nothing",
                  9,
                  {File("B"), File("A"), File("C")},
                  {"B", "A", "C"}}),
    [](const auto& c) { return testsupport::CaseName(c.param.What); });

TEST_F(SortTest, SizeOrderPutsDirectoriesAndEmptyFilesFirst) {
  BuildListing(st, {kDir, File("SUB", "", 0, 0, 0x10), File("BIG", "", 500), File("EMPTY"),
                    File("SMALL", "", 5)});
  st.SortKey = picker::kSortSize;
  picker::SortListing(st);
  const std::vector<std::string> order = ListedNames(st);
  EXPECT_EQ(std::vector<std::string>(order.begin() + 3, order.end()),
            (std::vector<std::string>{"SMALL", "BIG"}));
  // "..", SUB and EMPTY tie at size 0, and their order among themselves is left open.
  for (int i = 0; i < 3; ++i) EXPECT_NE(order[i], "SMALL");
}

// DosIndex travels with the contents and is unique, so sorting by it undoes the earlier sort
// completely, even among entries whose other keys are equal.
TEST_F(SortTest, DosOrderRestoresTheReadingOrderExactly) {
  std::mt19937 rng(11);
  const std::vector<Content> contents = RandomContents(rng, 300);
  BuildListing(st, contents);
  const Snapshot reading = Take(st);
  for (std::uint8_t key :
       {picker::kSortName, picker::kSortTime, picker::kSortExt, picker::kSortSize}) {
    st.SortKey = key;
    picker::SortListing(st);
    st.SortKey = picker::kSortDos;
    picker::SortListing(st);
    ExpectSameContents(Take(st), reading);
  }
}

// The comparison is strict: with equal keys neither entry is greater, whichever comes first.
TEST_F(SortTest, EntryGreaterIsFalseForEqualKeys) {
  BuildListing(st, {File("SAME", "HHG", 7, 9), File("SAME", "HHG", 7, 9)});
  for (std::uint8_t key = 2; key <= 5; ++key) {
    st.SortKey = key;
    EXPECT_FALSE(picker::EntryGreater(st, *st.Head, *st.Tail));
    EXPECT_FALSE(picker::EntryGreater(st, *st.Tail, *st.Head));
  }
  st.SortKey = picker::kSortDos;
  // The two entries have DosIndex 1 and 2, so under this key they are never equal and the later
  // one is greater.
  EXPECT_TRUE(picker::EntryGreater(st, *st.Tail, *st.Head));
}

}  // namespace
