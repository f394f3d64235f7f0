// The pre-order reader: each record's number, parent and depth, and where
// the tree ends, on small files whose places are written out by hand.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/record_reader.h"
#include "platform/dos/files.h"
#include "tests/support/goods_records.h"
#include "tests/support/open_host.h"
#include "tests/support/temp_dir.h"
#include "tools/hhg_shapes.h"

namespace {

using convert::RecordPlace;
using testsupport::GoodsRecord;

// A place as "number:parent/depth", or "number:after" for a record after
// the tree.
std::string Shown(const RecordPlace& p) {
  return std::to_string(p.Number) + ":" +
         (p.InTree ? std::to_string(p.Parent) + "/" + std::to_string(p.Depth) : "after");
}

struct ReaderCase {
  const char* Name;
  const convert::RecordLayout* Layout;
  std::vector<hhggen::RecordFields> Records;
  std::string ExtraBytes;  // a part of a record after the last whole one
  std::vector<std::string> Places;
};

void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.Name; }

class ReaderTest : public testing::TestWithParam<ReaderCase> {
 protected:
  testsupport::TempDir dir;
};

TEST_P(ReaderTest, TellsEachRecordsPlaceInFileOrder) {
  const ReaderCase& c = GetParam();
  const std::string path = dir / "FILE.HHG";
  testsupport::WriteHostFile(path, hhggen::FileBytes(*c.Layout, c.Records) + c.ExtraBytes);
  platform::dos::File file;
  ASSERT_EQ(testsupport::OpenExistingHost(file, path, c.Layout->Size), 0);
  convert::RecordReader reader;
  convert::StartReader(reader, *c.Layout, file);
  convert::GoodsRecord record;
  RecordPlace place;
  std::vector<std::string> places;
  bool treeEnded = false;
  while (convert::ReadNextRecord(reader, file, record.Bytes, place)) {
    places.push_back(Shown(place));
    // Once a record lies after the tree, so does every later one.
    EXPECT_FALSE(treeEnded && place.InTree) << Shown(place);
    treeEnded = !place.InTree;
  }
  EXPECT_EQ(places, c.Places);
  platform::dos::Close(file);
}

const convert::RecordLayout* const k102 = &convert::kLayout102;
const convert::RecordLayout* const k103 = &convert::kLayout103;
const convert::RecordLayout* const k104 = &convert::kLayout104;

INSTANTIATE_TEST_SUITE_P(
    Files, ReaderTest,
    testing::Values(ReaderCase{"OneRecord", k103, {GoodsRecord("A", 0, 0, 0)}, "", {"1:0/0"}},
                    ReaderCase{"TopLevelChain",
                               k102,
                               {GoodsRecord("A", 0, 2, 0), GoodsRecord("B", 0, 2, 0),
                                GoodsRecord("C", 0, 0, 0)},
                               "",
                               {"1:0/0", "2:0/0", "3:0/0"}},
                    // A's child B has a child C; then B's sibling D, then A's sibling E:
                    // each sibling comes after the whole sequence of the child before it.
                    ReaderCase{"SiblingsAfterTheWholeChildSequence",
                               k104,
                               {GoodsRecord("A", 0, 2, 2), GoodsRecord("B", 2, 2, 2),
                                GoodsRecord("C", 2, 0, 0), GoodsRecord("D", 2, 0, 2),
                                GoodsRecord("E", 2, 0, 0), GoodsRecord("F", 0, 0, 0)},
                               "",
                               {"1:0/0", "2:1/1", "3:2/2", "4:1/1", "5:4/2", "6:0/0"}},
                    // A ChildLink of one is the child marker: no child follows it.
                    ReaderCase{"ChildMarkerAnnouncesNoChild",
                               k103,
                               {GoodsRecord("A", 0, 2, 1), GoodsRecord("B", 0, 0, 0)},
                               "",
                               {"1:0/0", "2:0/0"}},
                    // Any non-zero NextLink, one included, announces a sibling; any
                    // ChildLink but zero and one announces a child; stored ParentLinks
                    // of later records are ignored.
                    ReaderCase{"AnyOtherLinkValueAnnounces",
                               k102,
                               {GoodsRecord("A", 0, 1, 0xDEADBEEF), GoodsRecord("B", 0, 0, 0),
                                GoodsRecord("C", 7, 0x10000, 0), GoodsRecord("D", 1, 0, 0)},
                               "",
                               {"1:0/0", "2:1/1", "3:0/0", "4:0/0"}},
                    ReaderCase{"RecordsAfterTheTree",
                               k103,
                               {GoodsRecord("A", 0, 0, 2), GoodsRecord("B", 2, 0, 0),
                                GoodsRecord("X", 5, 2, 2), GoodsRecord("Y", 0, 0, 0)},
                               "",
                               {"1:0/0", "2:1/1", "3:after", "4:after"}},
                    // The file ends while B announces a child: the tree is all there is.
                    ReaderCase{"FileEndsBeforeAnAnnouncedRecord",
                               k102,
                               {GoodsRecord("A", 0, 2, 2), GoodsRecord("B", 2, 0, 2)},
                               "",
                               {"1:0/0", "2:1/1"}},
                    // A part of a record at the end is never read.
                    ReaderCase{"PartOfARecordAtTheEnd",
                               k104,
                               {GoodsRecord("A", 0, 2, 0), GoodsRecord("B", 0, 2, 0)},
                               std::string(50, 'x'),
                               {"1:0/0", "2:0/0"}},
                    ReaderCase{"EmptyFile", k102, {}, "", {}}),
    [](const testing::TestParamInfo<ReaderCase>& param) { return std::string(param.param.Name); });

// The shape of a generated file agrees with the depths it was made from,
// for a tree far deeper and wider than any stack would take.
TEST(TreeShape, FollowsTheDepthsOfALargeFile) {
  testsupport::TempDir dir;
  const std::string path = dir / "DEEP.HHG";
  hhggen::ShapeOptions o;
  o.Version = 103;
  o.TheShape = hhggen::Shape::Deep;
  o.Records = 200000;
  o.Trailing = 3;
  testsupport::WriteHostFile(path, hhggen::GenerateBytes(o));
  platform::dos::File file;
  ASSERT_EQ(testsupport::OpenExistingHost(file, path, convert::kLayout103.Size), 0);
  const convert::TreeShape shape = convert::ReadTreeShape(convert::kLayout103, file);
  EXPECT_EQ(shape.Records, 200003);
  EXPECT_EQ(shape.TreeRecords, 200000);
  EXPECT_EQ(shape.TopLevel, 1);
  EXPECT_EQ(shape.GreatestDepth, 199999);
  EXPECT_FALSE(shape.FirstHasParent);
  platform::dos::Close(file);
}

}  // namespace
