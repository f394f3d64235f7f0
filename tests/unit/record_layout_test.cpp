/*
 * Checks the three record layouts, the reading of link fields and the conversion of a record to
 * the next layout. The conversion tests generate record bytes in a source layout, copy them into a
 * heap node and read the converted record back through the target layout's offsets. Links take a
 * second path: they come from the node's pointers, not from the bytes, so tests that check them
 * set the pointers before converting.
 */
#include "convert/record_layout.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "convert/goods_node.h"
#include "platform/heap.h"
#include "tools/hhg_shapes.h"

namespace {

using namespace convert;

struct NamedLayout {
  const char* Name;
  const RecordLayout* Layout;
  int Size;
  int Text1, Text2, Text3;  // capacities
};

// gtest finds this by the argument's type, and PrintToStringParamName turns its output into the
// test name, so each Name must be unique and hold only letters, digits or underscores.
void PrintTo(const NamedLayout& n, std::ostream* os) { *os << n.Name; }

class LayoutTest : public testing::TestWithParam<NamedLayout> {};

// The fields follow each other without gaps and the links close the record.
TEST_P(LayoutTest, FieldsAreContiguousAndLinksCloseTheRecord) {
  const NamedLayout& n = GetParam();
  const RecordLayout& l = *n.Layout;
  EXPECT_EQ(l.Size, n.Size);
  EXPECT_EQ(l.Text1.Offset, 0);
  EXPECT_EQ(l.Text1.Capacity, n.Text1);
  EXPECT_EQ(l.Text2.Capacity, n.Text2);
  EXPECT_EQ(l.Text3.Capacity, n.Text3);
  // Each text takes one byte more than its capacity, for the length. In v102 that puts the data
  // block at 21, Text2 at 35, Text3 at 46 and the links at 82, 86 and 90, ending at 94.
  EXPECT_EQ(l.DataBlock, l.Text1.Offset + l.Text1.Capacity + 1);
  EXPECT_EQ(l.Text2.Offset, l.DataBlock + kDataBlockSize);
  EXPECT_EQ(l.Text3.Offset, l.Text2.Offset + l.Text2.Capacity + 1);
  EXPECT_EQ(l.ParentLink, l.Text3.Offset + l.Text3.Capacity + 1);
  EXPECT_EQ(l.NextLink, l.ParentLink + 4);
  EXPECT_EQ(l.ChildLink, l.NextLink + 4);
  EXPECT_EQ(l.Size, l.ChildLink + 4);
}

INSTANTIATE_TEST_SUITE_P(Versions, LayoutTest,
                         testing::Values(NamedLayout{"v102", &kLayout102, 94, 20, 10, 35},
                                         NamedLayout{"v103", &kLayout103, 114, 20, 15, 50},
                                         NamedLayout{"v104", &kLayout104, 124, 30, 15, 50}),
                         testing::PrintToStringParamName());

TEST(LinkCaseTest, FourBytesReadLittleEndianAsZeroOneOrOther) {
  struct Case {
    std::uint8_t Bytes[4];
    LinkCase Expected;
  };
  // The whole 32-bit value decides: 1, 0, 0, 0x80 reads as 0x80000001 and so is Other, though its
  // first byte is one.
  const Case cases[] = {
      {{0, 0, 0, 0}, LinkCase::Zero},    {{1, 0, 0, 0}, LinkCase::One},
      {{2, 0, 0, 0}, LinkCase::Other},   {{0, 0, 0, 1}, LinkCase::Other},
      {{0, 1, 0, 0}, LinkCase::Other},   {{0xFF, 0xFF, 0xFF, 0xFF}, LinkCase::Other},
      {{1, 0, 0, 0x80}, LinkCase::Other}};
  for (const Case& c : cases) {
    // The link sits at offset 4 behind zeros, so a read that ignored the offset would give Zero
    // and fail the other cases.
    std::uint8_t record[8] = {};
    std::memcpy(record + 4, c.Bytes, 4);
    EXPECT_EQ(CaseOf(GetLink(record, 4)), c.Expected)
        << int(c.Bytes[0]) << " " << int(c.Bytes[1]) << " " << int(c.Bytes[2]) << " "
        << int(c.Bytes[3]);
  }
}

// Nodes are built straight from record bytes, as the loader leaves them.
class ConvertRecordTest : public testing::Test {
 protected:
  void SetUp() override { platform::heap::Start(1 << 20); }

  // Copies layout.Size bytes, so the string must hold at least that many. The node's pointers are
  // not set here; tests that check links assign them afterwards.
  GoodsNode* NodeOf(const RecordLayout& layout, const std::string& bytes) {
    GoodsNode* node = AllocateNode(layout);
    std::memcpy(RecordOf(*node), bytes.data(), layout.Size);
    return node;
  }

  static std::string TextOf(const GoodsRecord& r, TextField f) {
    return std::string(GetText(r.Bytes, f));
  }
};

TEST_F(ConvertRecordTest, TextsAtFullSourceCapacityAndTheDataBlockCarryOver) {
  for (const auto& [source, target] :
       {std::pair{&kLayout102, &kLayout103}, std::pair{&kLayout103, &kLayout104}}) {
    hhggen::RecordFields fields;
    fields.Text1 = std::string(source->Text1.Capacity, 'A');
    fields.Text2 = std::string(source->Text2.Capacity, 'b');
    fields.Text3 = std::string(source->Text3.Capacity, 'C');
    // The bytes all differ and have the high bit set, so a shifted or narrowed copy shows.
    for (int i = 0; i < kDataBlockSize; ++i) fields.Data[i] = static_cast<std::uint8_t>(0xF0 + i);
    GoodsNode* node = NodeOf(*source, hhggen::RecordBytes(*source, fields));
    const GoodsRecord out = ConvertRecord(*node, *source, *target);
    EXPECT_EQ(TextOf(out, target->Text1), fields.Text1);
    EXPECT_EQ(TextOf(out, target->Text2), fields.Text2);
    EXPECT_EQ(TextOf(out, target->Text3), fields.Text3);
    EXPECT_EQ(0, std::memcmp(out.Bytes + target->DataBlock, fields.Data.data(), kDataBlockSize));
  }
}

TEST_F(ConvertRecordTest, NodeLinksBecomeNoneMarkerOrPresent) {
  GoodsNode* other = NodeOf(kLayout102, std::string(94, '\0'));
  struct Case {
    GoodsNode* Parent;
    GoodsNode* Child;
    GoodsNode* Next;
    // In record order, unlike the pointers above: the case with a parent, a child marker and no
    // next expects 2, 0, 1.
    std::uint32_t Written[3];  // parent, next, child
  };
  const Case cases[] = {{nullptr, nullptr, nullptr, {0, 0, 0}},
                        {nullptr, ChildMarker(), nullptr, {0, 0, 1}},
                        {other, other, other, {2, 2, 2}},
                        {other, ChildMarker(), nullptr, {2, 0, 1}},
                        {nullptr, nullptr, other, {0, 2, 0}}};
  for (const Case& c : cases) {
    // Stored links that say otherwise do not matter once the node is loaded.
    hhggen::RecordFields fields;
    // None of these values is expected in its own field (parent and next become 0 or 2, child 0, 1
    // or 2), so a link copied from the bytes would fail every case.
    fields.Parent = 0x12345678;
    fields.Next = 1;
    fields.Child = 7;
    GoodsNode* node = NodeOf(kLayout102, hhggen::RecordBytes(kLayout102, fields));
    node->Parent = c.Parent;
    node->Child = c.Child;
    node->Next = c.Next;
    const GoodsRecord out = ConvertRecord(*node, kLayout102, kLayout103);
    EXPECT_EQ(GetLink(out.Bytes, kLayout103.ParentLink), c.Written[0]);
    EXPECT_EQ(GetLink(out.Bytes, kLayout103.NextLink), c.Written[1]);
    EXPECT_EQ(GetLink(out.Bytes, kLayout103.ChildLink), c.Written[2]);
  }
}

// A damaged length byte takes no more than the source field holds, even when
// the target field is wider: nothing of the next field is read as text.
TEST_F(ConvertRecordTest, DamagedLengthByteIsCutToTheSmallerCapacity) {
  struct Case {
    const RecordLayout* Source;
    const RecordLayout* Target;
    // A pointer to member, so one case picks the same field from both layouts.
    TextField RecordLayout::*Field;
    std::size_t Expected;
  };
  const Case cases[] = {{&kLayout103, &kLayout104, &RecordLayout::Text1, 20},
                        {&kLayout102, &kLayout103, &RecordLayout::Text2, 10},
                        {&kLayout102, &kLayout103, &RecordLayout::Text3, 35},
                        {&kLayout103, &kLayout104, &RecordLayout::Text3, 50}};
  for (const Case& c : cases) {
    // Filling the rest with 'x' exposes an overrun: in the first case a 21st character of Text1
    // would be an 'x' from the data block, not a 'T'.
    std::string bytes(c.Source->Size, 'x');
    const TextField from = c.Source->*c.Field;
    bytes[from.Offset] = static_cast<char>(255);
    std::memset(bytes.data() + from.Offset + 1, 'T', from.Capacity);
    GoodsNode* node = NodeOf(*c.Source, bytes);
    const GoodsRecord out = ConvertRecord(*node, *c.Source, *c.Target);
    EXPECT_EQ(TextOf(out, c.Target->*c.Field), std::string(c.Expected, 'T'));
  }
}

TEST_F(ConvertRecordTest, FromV102ThroughV103ToV104KeepsTextsDataAndLinks) {
  hhggen::RecordFields fields;
  fields.Text1 = "LIVING ROOM SOFA 123";
  fields.Text2 = "$1,200.00";
  fields.Text3 = "BOUGHT 1990, LEATHER, THREE SEATS";
  for (int i = 0; i < kDataBlockSize; ++i) fields.Data[i] = static_cast<std::uint8_t>(i * 17);
  GoodsNode* other = NodeOf(kLayout102, std::string(94, '\0'));
  GoodsNode* v102 = NodeOf(kLayout102, hhggen::RecordBytes(kLayout102, fields));
  v102->Parent = other;
  v102->Child = ChildMarker();
  v102->Next = other;
  const GoodsRecord r103 = ConvertRecord(*v102, kLayout102, kLayout103);
  // The record bytes do not carry the pointers, so the assignment that follows copies them from
  // v102; the second conversion needs them to write the links.
  GoodsNode* v103 = NodeOf(kLayout103, std::string(reinterpret_cast<const char*>(r103.Bytes), 114));
  *v103 = *v102;
  const GoodsRecord r104 = ConvertRecord(*v103, kLayout103, kLayout104);
  fields.Parent = LinkPresent;
  fields.Next = LinkPresent;
  fields.Child = LinkMarker;
  const std::string expected = hhggen::RecordBytes(kLayout104, fields);
  // Compares whole records, so the bytes behind texts shorter than their fields must match too.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(r104.Bytes), 124), expected);
}

}  // namespace
