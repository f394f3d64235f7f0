/*
 * Search records are fed one by one to picker::AddEntry, and the tests read the result from the
 * PickerState it fills: a doubly linked list from Head to Tail with running counts. The last
 * argument of AddEntry is the attribute mask of the pass, 0x10 for directories and 0x21 for files.
 * The fixture calls StartPicker before each test because the heap and OutOfMemory are shared by
 * the whole program.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "picker/listing.h"
#include "picker/options.h"
#include "tests/support/picker_fixture.h"

namespace {

using picker::DirEntry;
using picker::PickerState;

// The fixed Time lets a test see that the stamp reaches the entry unchanged.
platform::dos::SearchRec Found(std::string_view name, std::uint8_t attr, std::int32_t size = 0) {
  platform::dos::SearchRec rec;
  platform::Assign(rec.Name, name);
  rec.Attr = attr;
  rec.Size = size;
  rec.Time = 0x12345678;
  return rec;
}

class AddEntryTest : public ::testing::Test {
 protected:
  void SetUp() override { testsupport::StartPicker(); }
  PickerState st;
};

// The attribute must equal 0x10: 0x11 and 0x30 also have the directory bit and are still refused.
// The number in the name is decimal, so the one entry kept is D16.
TEST_F(AddEntryTest, DirectoryPassKeepsOnlyExactDirectories) {
  for (int attr : {0x10, 0x30, 0x11, 0x12, 0x14, 0x20, 0x00}) {
    picker::AddEntry(st, Found("D" + std::to_string(attr), std::uint8_t(attr)), 0x10);
  }
  EXPECT_EQ(testsupport::ListedNames(st), (std::vector<std::string>{"D16"}));
  EXPECT_EQ(st.DirCount, 1);
}

TEST_F(AddEntryTest, DotIsSkippedAndDotDotKeptWhole) {
  picker::AddEntry(st, Found(".", 0x10), 0x10);
  picker::AddEntry(st, Found("..", 0x10), 0x10);
  ASSERT_EQ(st.Count, 1);
  EXPECT_EQ(platform::ToStd(st.Head->Name), "..");
  // Split at its first dot, ".." would leave an empty name, so it bypasses the split and has no
  // extension.
  EXPECT_EQ(st.Head->Ext.Len, 0);
  EXPECT_EQ(st.DirCount, 1);
}

// The name keeps at most 8 characters and the extension 3: ABCDEFGHIJ loses IJ, and AB.CDEFG gives
// AB and CDE.
TEST_F(AddEntryTest, NamesSplitAtTheFirstDot) {
  const struct {
    const char* found;
    const char* name;
    const char* ext;
  } cases[] = {
      {"LETTERS", "LETTERS", ""},     {"ABCDEFGH.HHG", "ABCDEFGH", "HHG"}, {"A.B", "A", "B"},
      {"ABCDEFGHIJ", "ABCDEFGH", ""}, {"AB.CDEFG", "AB", "CDE"},           {"A.", "A", ""},
      {"HOME~1.HHG", "HOME~1", "HHG"}};
  for (const auto& c : cases) {
    picker::AddEntry(st, Found(c.found, 0x20), 0x21);
    EXPECT_EQ(platform::ToStd(st.Tail->Name), c.name) << c.found;
    EXPECT_EQ(platform::ToStd(st.Tail->Ext), c.ext) << c.found;
  }
}

TEST_F(AddEntryTest, LinksIndexesAndCounters) {
  picker::AddEntry(st, Found("SUB", 0x10), 0x10);
  picker::AddEntry(st, Found("A.HHG", 0x20, 100), 0x21);
  picker::AddEntry(st, Found("B.HHG", 0x21, 23), 0x21);
  ASSERT_EQ(st.Count, 3);
  EXPECT_EQ(st.DirCount, 1);
  EXPECT_EQ(st.TotalBytes, 123);
  EXPECT_EQ(st.Head->Prev, nullptr);
  EXPECT_EQ(st.Tail->Next, nullptr);
  EXPECT_EQ(st.LastAdded, st.Tail);
  int index = 1;
  for (const DirEntry* e = st.Head; e; e = e->Next, ++index) {
    // DosIndex starts at 1 and runs on across both passes, so SUB is 1, A.HHG 2 and B.HHG 3.
    EXPECT_EQ(e->DosIndex, index);
    if (e->Next) {
      EXPECT_EQ(e->Next->Prev, e);
    }
  }
  EXPECT_EQ(st.Tail->Time, 0x12345678u);
  EXPECT_EQ(st.Tail->Attr, 0x21);
}

// The sum of 4,000,000,000 does not fit a signed 32-bit number, so the total stops at 2147483647.
TEST_F(AddEntryTest, TotalBytesDoesNotWrapNegative) {
  picker::AddEntry(st, Found("A.HHG", 0x20, 2'000'000'000), 0x21);
  picker::AddEntry(st, Found("B.HHG", 0x20, 2'000'000'000), 0x21);
  EXPECT_EQ(st.TotalBytes, 2147483647);
}

// The 65536th call changes nothing: the count, the last index and the byte total stay at 65535. A
// full listing is not reported as a lack of memory.
TEST_F(AddEntryTest, CountStopsAt65535WithoutOutOfMemory) {
  for (int i = 0; i < 65536; ++i) picker::AddEntry(st, Found("F.HHG", 0x20, 1), 0x21);
  EXPECT_EQ(st.Count, 65535);
  EXPECT_EQ(st.Tail->DosIndex, 65535);
  EXPECT_EQ(st.TotalBytes, 65535);
  EXPECT_FALSE(picker::OutOfMemory);
}

TEST_F(AddEntryTest, RefusedAllocationSetsOutOfMemory) {
  // Restarts the heap with room for a single entry, so the second allocation is refused.
  platform::heap::Start(sizeof(DirEntry) + 4);
  picker::AddEntry(st, Found("A.HHG", 0x20), 0x21);
  picker::AddEntry(st, Found("B.HHG", 0x20), 0x21);
  EXPECT_EQ(st.Count, 1);
  EXPECT_TRUE(picker::OutOfMemory);
}

TEST(IsDirectory, TestsTheBitOnly) {
  EXPECT_TRUE(picker::IsDirectory(0x10));
  EXPECT_TRUE(picker::IsDirectory(0x30));
  EXPECT_TRUE(picker::IsDirectory(0x11));
  EXPECT_FALSE(picker::IsDirectory(0x20));
  EXPECT_FALSE(picker::IsDirectory(0x00));
  // 0xEF has each bit set except 0x10.
  EXPECT_FALSE(picker::IsDirectory(0xEF));
}

}  // namespace
