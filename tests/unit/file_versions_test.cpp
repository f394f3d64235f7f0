// Which version of the household goods format a file is a whole file of,
// and the versions' names.
#include <fcntl.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "convert/conversion.h"
#include "convert/file_version.h"
#include "platform/dos/errors.h"
#include "platform/dos/new_file.h"
#include "platform/heap.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"
#include "tools/hhg_shapes.h"

namespace {

using namespace convert;

// Files in a temporary directory; the heap of their own stays unused.
class VersionsTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { platform::heap::Start(std::size_t{1} << 24); }
};

// Which other version a file is a whole file of: its size and its tree fit
// that version, and no other but the source.
struct WholeVersionCase {
  const char* Name;
  const ConversionPair* Pair;
  int Version;
  std::int64_t Records;
  std::int64_t Trailing;
  int Found;  // the version found; 0: none
};

void PrintTo(const WholeVersionCase& c, std::ostream* os) { *os << c.Name; }

class WholeVersionTest : public VersionsTest,
                         public testing::WithParamInterface<WholeVersionCase> {};

TEST_P(WholeVersionTest, TheOtherVersionIsTheOneWhoseSizeAndTreeFit) {
  const WholeVersionCase& c = GetParam();
  hhggen::ShapeOptions o;
  o.Version = c.Version;
  o.TheShape = hhggen::Shape::Household;
  o.Records = c.Records;
  o.Trailing = c.Trailing;
  const std::string bytes = hhggen::GenerateBytes(o);
  testsupport::WriteHostFile(dir / "OTHER.HHG", bytes);
  platform::dos::BoundFile file;
  ASSERT_EQ(platform::dos::BindHostPath(file, dir / "OTHER.HHG"), platform::dos::kOk);
  const OtherVersion found = TellOtherVersion(file, -1, *c.Pair);
  EXPECT_EQ(found.Layout, c.Found == 0 ? nullptr : hhggen::LayoutOf(c.Found));
  EXPECT_EQ(found.RunTimeError, 0);
  const platform::dos::OwnedFd fd(open((dir / "OTHER.HHG").c_str(), O_RDONLY | O_CLOEXEC));
  bool whole = false;
  for (const VersionShape& version :
       ShapesByVersion(fd.Value, static_cast<std::int64_t>(bytes.size()), "OTHER.HHG")) {
    if (version.Layout == hhggen::LayoutOf(c.Version)) whole = IsWhole(version.Shape);
  }
  EXPECT_EQ(whole, c.Trailing == 0);
  EXPECT_TRUE(testsupport::ReadHostFile(dir / "OTHER.HHG") == bytes);
  EXPECT_EQ(testsupport::NamesIn(dir.Path), std::set<std::string>{"OTHER.HHG"});
  EXPECT_EQ(platform::heap::Used(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Files, WholeVersionTest,
    testing::Values(WholeVersionCase{"V103To103", &testsupport::kPair103, 103, 47, 0, 103},
                    WholeVersionCase{"V104To103", &testsupport::kPair103, 104, 57, 0, 104},
                    WholeVersionCase{"V104To104", &testsupport::kPair104, 104, 30, 0, 104},
                    WholeVersionCase{"V102To104", &testsupport::kPair104, 102, 57, 0, 102},
                    WholeVersionCase{"V102To103IsItsSource", &testsupport::kPair103, 102, 57, 0, 0},
                    WholeVersionCase{"V103WithTrailingRecords", &testsupport::kPair103, 103, 40, 7,
                                     0}),
    [](const testing::TestParamInfo<WholeVersionCase>& param) {
      return std::string(param.param.Name);
    });

TEST(VersionOf, NamesEachLayoutsVersion) {
  EXPECT_EQ(VersionOf(kLayout102), "v1.01/1.02");
  EXPECT_EQ(VersionOf(kLayout103), "v1.03");
  EXPECT_EQ(VersionOf(kLayout104), "v1.04");
}

TEST(VersionOf, NamesNoVersionForALayoutOutsideTheTable) {
  const RecordLayout copy = kLayout104;  // the same numbers, but not the table's
  EXPECT_EQ(VersionOf(copy), "");
}

// Each program's pair is a version of the table and the one after it; the
// sizes and the names the messages carry come from the same rows.
TEST(PairInto, TakesTheVersionBeforeAndTheVersionNamed) {
  EXPECT_EQ(testsupport::kPair103.Source, &kLayout102);
  EXPECT_EQ(testsupport::kPair103.Target, &kLayout103);
  EXPECT_EQ(testsupport::kPair104.Source, &kLayout103);
  EXPECT_EQ(testsupport::kPair104.Target, &kLayout104);
  EXPECT_TRUE(HasPairInto(103));
  EXPECT_FALSE(HasPairInto(102));  // nothing converts into the oldest
  EXPECT_FALSE(HasPairInto(105));
  EXPECT_EQ(PairInto(102).Source, nullptr);
  EXPECT_EQ(PairInto(105).Target, nullptr);
  EXPECT_EQ(NotVersionText(testsupport::kPair103), " is not a v1.01/1.02 file ");
  EXPECT_EQ(NotVersionText(testsupport::kPair104), " is not a v1.03 file ");
  EXPECT_EQ(kLargestRecord, 124);
}

TEST(VersionNumbered, KnowsEveryReleaseOfAVersion) {
  EXPECT_EQ(VersionNumbered(101), &kFileVersions[0]);
  EXPECT_EQ(VersionNumbered(102), &kFileVersions[0]);
  EXPECT_EQ(VersionNumbered(103), &kFileVersions[1]);
  EXPECT_EQ(VersionNumbered(104), &kFileVersions[2]);
  EXPECT_EQ(VersionNumbered(100), nullptr);
  EXPECT_EQ(VersionNumbered(105), nullptr);
}

}  // namespace
