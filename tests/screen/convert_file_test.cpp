// The conversion's steps run as the programs run them, on the headless
// console: what they make of files of every shape, the messages they show
// and the keys that answer them, the backup, the safe rewrite and the file
// they stay bound to.
#include "convert/conversion.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "convert/conversion_steps.h"
#include "convert/show_error.h"
#include "kit/screen_write.h"
#include "platform/dos/bound_file.h"
#include "platform/dos/errors.h"
#include "platform/heap.h"
#include "tests/support/conversion_run.h"
#include "tests/support/goods_records.h"
#include "tests/support/lock_holder.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"
#include "tools/hhg_shapes.h"

// The shapes of a table of cases print by name.
namespace hhggen {
void PrintTo(Shape shape, std::ostream* os) {
  *os << (shape == Shape::Flat ? "siblings" : "children");
}
}  // namespace hhggen

namespace {

using namespace convert;
using hhggen::RecordFields;
using testsupport::OneSofa;
using testsupport::ReadHostFile;
using testsupport::RunConversion;
using testsupport::WriteHostFile;
namespace fs = std::filesystem;

constexpr std::uint32_t kAny = 0xDEADBEEF;

// A record named by its first text, and its links.
constexpr auto Rec = testsupport::GoodsRecord;

std::string Bytes(const RecordLayout& layout, const std::vector<RecordFields>& records) {
  return hhggen::FileBytes(layout, records);
}

class ConversionTest : public testsupport::WorkDirTest {};

// ---- the tree and its links ----

TEST_F(ConversionTest, OneRecordWithZeroLinksIsBackedUpAndRewritten) {
  const std::string source = OneSofa(kLayout102);
  Put("HOME.HHG", source);
  const auto result = RunConversion(testsupport::kPair103, "HOME.HHG");
  EXPECT_TRUE(result.Loaded);
  EXPECT_TRUE(result.Messages.empty());
  EXPECT_EQ(Get("HOME.$HG"), source);
  EXPECT_EQ(Get("HOME.HHG"), OneSofa(kLayout103));
}

// A first record with each link case in ChildLink and NextLink: what it
// announces is read, what it does not announce stays unread, and the links
// are written as 0, 1 or 2.
TEST_F(ConversionTest, LinkCasesDecideWhatFollowsAndHowLinksAreWritten) {
  const std::uint32_t childCases[] = {0, 1, 2, kAny, 0x01000000, 0x00000100};
  const std::uint32_t nextCases[] = {0, 1, 2, kAny, 0x01000000};
  for (const ConversionPair* pair : {&testsupport::kPair103, &testsupport::kPair104}) {
    for (std::uint32_t child : childCases) {
      for (std::uint32_t next : nextCases) {
        const bool childFollows = child > 1;
        const bool nextFollows = next != 0;
        std::vector<RecordFields> in = {Rec("FIRST", 0, next, child)};
        std::vector<RecordFields> out = {Rec("FIRST", 0, nextFollows ? 2u : 0u,
                                             child == 0     ? 0u
                                             : childFollows ? 2u
                                                            : 1u)};
        if (childFollows) {
          in.push_back(Rec("CHILD", kAny, 0, 0));
          out.push_back(Rec("CHILD", 2, 0, 0));
        }
        if (nextFollows) {
          in.push_back(Rec("SIBLING", kAny, 0, 0));
          out.push_back(Rec("SIBLING", 0, 0, 0));
        }
        in.push_back(Rec("NOT IN THE TREE", 0, 0, 0));
        Put("LINKS.HHG", Bytes(*pair->Source, in));
        const auto result = RunConversion(*pair, "LINKS.HHG");
        EXPECT_TRUE(result.Loaded);
        EXPECT_EQ(Get("LINKS.HHG"), Bytes(*pair->Target, out))
            << "child " << child << " next " << next << " source " << int(pair->Source->Size);
        fs::remove(Path("LINKS.$HG"));
      }
    }
  }
}

struct ShapeCase {
  const char* Name;
  hhggen::Shape Shape;
  std::int64_t Records;
  std::uint32_t Link;  // 0: arbitrary values
  std::int64_t Markers;
};

// Whole files of every shape with arbitrary stored links and parents: the
// conversion is the file of the same shape with links written 0, 1, 2 (a
// top-level record's ParentLink 0, every other record's 2).
TEST_F(ConversionTest, EveryShapeConvertsToTheSameTreeInTheTargetLayout) {
  const ShapeCase cases[] = {{"flat", hhggen::Shape::Flat, 50, 0, 0},
                             {"deep", hhggen::Shape::Deep, 50, 0, 7},
                             {"wide", hhggen::Shape::Wide, 50, 1, 5},
                             {"household", hhggen::Shape::Household, 400, 0, 3},
                             {"random", hhggen::Shape::Random, 2000, 0, 4},
                             {"random links 2", hhggen::Shape::Random, 500, 2, 0}};
  for (const ConversionPair* pair : {&testsupport::kPair103, &testsupport::kPair104}) {
    for (const ShapeCase& c : cases) {
      hhggen::ShapeOptions o;
      o.Version = pair->Source->Size == 94 ? 102 : 103;
      o.TheShape = c.Shape;
      o.Records = c.Records;
      o.PresentLink = c.Link;
      o.ChildParent = c.Link;
      o.MarkerEvery = c.Markers;
      o.Seed = 7;
      Put("SHAPE.HHG", hhggen::GenerateBytes(o));
      const auto result = RunConversion(*pair, "SHAPE.HHG");
      EXPECT_TRUE(result.Loaded) << c.Name;
      o.Version += 1;
      o.PresentLink = 2;
      o.ChildParent = 2;
      EXPECT_TRUE(Get("SHAPE.HHG") == hhggen::GenerateBytes(o)) << c.Name << " to " << o.Version;
      fs::remove(Path("SHAPE.$HG"));
    }
  }
}

TEST_F(ConversionTest, RecordsAfterTheFirstRecordsSequenceAreNotConverted) {
  hhggen::ShapeOptions o;
  o.Records = 60;
  o.Trailing = 25;
  const std::string source = hhggen::GenerateBytes(o);
  Put("HOME.HHG", source);
  ConversionRequest request;
  request.Pair = &testsupport::kPair103;
  platform::Assign(request.Source.FileName, "HOME.HHG");
  Conversion c(request);
  ASSERT_TRUE(CheckFile(c) && LoadFile(c));
  EXPECT_EQ(c.Result.RecordsLoaded, 60);
  EXPECT_EQ(c.FileSize / 94 - c.Result.RecordsLoaded, 25);  // unread
  BackupFile(c);
  WriteConverted(c);
  o.Version = 103;
  o.Trailing = 0;
  EXPECT_TRUE(Get("HOME.HHG") == hhggen::GenerateBytes(o));
  EXPECT_TRUE(Get("HOME.$HG") == source);  // the backup keeps them
}

TEST_F(ConversionTest, TextsAtFullSourceCapacityAreCarriedOverWhole) {
  for (const ConversionPair* pair : {&testsupport::kPair103, &testsupport::kPair104}) {
    hhggen::ShapeOptions o;
    o.Version = pair->Source->Size == 94 ? 102 : 103;
    o.Records = 30;
    o.TheTexts = hhggen::Texts::Full;
    const std::string source = hhggen::GenerateBytes(o);
    Put("FULL.HHG", source);
    EXPECT_TRUE(RunConversion(*pair, "FULL.HHG").Loaded);
    const std::string out = Get("FULL.HHG");
    const RecordLayout& s = *pair->Source;
    const RecordLayout& t = *pair->Target;
    ASSERT_EQ(out.size(), 30u * t.Size);
    for (std::size_t i = 0; i < 30; ++i) {
      const auto* in = reinterpret_cast<const std::uint8_t*>(source.data()) + i * s.Size;
      const auto* conv = reinterpret_cast<const std::uint8_t*>(out.data()) + i * t.Size;
      EXPECT_EQ(GetText(conv, t.Text1), GetText(in, s.Text1));
      EXPECT_EQ(GetText(conv, t.Text2), GetText(in, s.Text2));
      EXPECT_EQ(GetText(conv, t.Text3), GetText(in, s.Text3));
      EXPECT_EQ(GetText(in, s.Text3).size(), s.Text3.Capacity);
    }
    fs::remove(Path("FULL.$HG"));
  }
}

TEST_F(ConversionTest, AFileTakenFromV102ThroughV103ToV104KeepsEverything) {
  hhggen::ShapeOptions o;
  o.TheShape = hhggen::Shape::Random;
  o.Records = 1500;
  o.PresentLink = 0;
  o.ChildParent = 0;
  o.MarkerEvery = 5;
  o.TheTexts = hhggen::Texts::Household;
  Put("HOME.HHG", hhggen::GenerateBytes(o));
  EXPECT_TRUE(RunConversion(testsupport::kPair103, "HOME.HHG").Loaded);
  fs::remove(Path("HOME.$HG"));
  EXPECT_TRUE(RunConversion(testsupport::kPair104, "HOME.HHG").Loaded);
  o.Version = 104;
  o.PresentLink = 2;
  o.ChildParent = 2;
  EXPECT_TRUE(Get("HOME.HHG") == hhggen::GenerateBytes(o));
}

// ---- rejections ----

struct Rejection {
  const char* Name;
  const ConversionPair* Pair;
  std::string Bytes;
  convert::Refusal Why;
};

TEST_F(ConversionTest, ABadSizeOrAFirstParentLinkIsRejectedWithTheFileUntouched) {
  const RecordFields first = Rec("FIRST", 0, 0, 0);
  auto withParent = [&](const RecordLayout& l, std::uint32_t parent) {
    RecordFields r = first;
    r.Parent = parent;
    return Bytes(l, {r, first});
  };
  const Rejection cases[] = {
      {"94k+1", &testsupport::kPair103, Bytes(kLayout102, {first, first, first}) + "x",
       Refusal::WrongSize},
      {"one byte", &testsupport::kPair103, "x", Refusal::WrongSize},
      {"94k-1", &testsupport::kPair103, Bytes(kLayout102, {first}).substr(1), Refusal::WrongSize},
      {"114k+1", &testsupport::kPair104, Bytes(kLayout103, {first}) + "x", Refusal::WrongSize},
      {"a v1.02 file of two records given to convert104", &testsupport::kPair104,
       Bytes(kLayout102, {first, first}), Refusal::WrongSize},
      {"parent one", &testsupport::kPair103, withParent(kLayout102, 1), Refusal::HasParent},
      {"parent other", &testsupport::kPair103, withParent(kLayout102, kAny), Refusal::HasParent},
      {"parent high byte", &testsupport::kPair104, withParent(kLayout103, 0x01000000),
       Refusal::HasParent},
  };
  for (const Rejection& c : cases) {
    Put("HOME.HHG", c.Bytes);
    const auto result = RunConversion(*c.Pair, "HOME.HHG");
    EXPECT_FALSE(result.Loaded) << c.Name;
    EXPECT_EQ(result.Outcome.Refused, c.Why) << c.Name;
    EXPECT_EQ(result.Outcome.Backup, convert::BackupResult::NotTried) << c.Name;
    const std::string expected =
        std::string(" Sorry, but HOME.HHG") +
        (c.Pair == &testsupport::kPair103 ? " is not a v1.01/1.02 file " : " is not a v1.03 file ");
    EXPECT_EQ(result.Messages, std::vector<std::string>{expected}) << c.Name;
    EXPECT_EQ(Get("HOME.HHG"), c.Bytes) << c.Name;
    EXPECT_EQ(Entries(), std::set<std::string>{"HOME.HHG"}) << c.Name;  // no backup, no temp
  }
}

TEST_F(ConversionTest, TheRejectionNamesTheFileByNameAndExtensionOnly) {
  struct Case {
    std::string HostName;
    std::string Shown;
  };
  const Case cases[] = {{"HOME.HHG", "HOME.HHG"}, {"HOME", "HOME."}, {"A.B.C", "A.B.C"}};
  fs::create_directory(dir / "DATA");
  for (const Case& c : cases) {
    WriteHostFile(dir / ("DATA/" + c.HostName), "x");
    const std::string chosen = testsupport::DosPathOf(dir / "DATA") + "\\" + c.HostName;
    const auto result = RunConversion(testsupport::kPair103, chosen);
    EXPECT_EQ(result.Messages,
              std::vector<std::string>{" Sorry, but " + c.Shown + " is not a v1.01/1.02 file "});
  }
  // A name ending in a dot: the extension is the lone dot.
  WriteHostFile(dir / "DATA/HOME.", "x");
  const auto result =
      RunConversion(testsupport::kPair104, testsupport::DosPathOf(dir / "DATA") + "\\HOME.");
  EXPECT_EQ(result.Messages, std::vector<std::string>{" Sorry, but HOME.. is not a v1.03 file "});
}

// 114 x 47 = 94 x 57: a file of another version passes the size test only
// at those multiples. Read as source records, its records go on after the
// first record's sequence, and its size fits its own version: it is refused
// with the wrong-version message, untouched and without a backup. Records
// after the sequence in a file whose size fits only the source version are
// the format's own: converted, as the first case shows.
struct OtherVersionCase {
  const char* Name;
  const ConversionPair* Pair;
  int Version;
  std::int64_t Records;
  std::int64_t Trailing;
  bool Accepted;
};

void PrintTo(const OtherVersionCase& c, std::ostream* os) { *os << c.Name; }

class OtherVersionTest : public ConversionTest,
                         public testing::WithParamInterface<OtherVersionCase> {};

TEST_P(OtherVersionTest, FilesOfOtherVersionsAreRefused) {
  const OtherVersionCase& c = GetParam();
  hhggen::ShapeOptions o;
  o.Version = c.Version;
  o.TheShape = hhggen::Shape::Flat;
  o.Records = c.Records;
  o.Trailing = c.Trailing;
  o.TheTexts = hhggen::Texts::Empty;
  const std::string bytes = hhggen::GenerateBytes(o);
  Put("OTHER.HHG", bytes);
  const auto result = RunConversion(*c.Pair, "OTHER.HHG");
  EXPECT_EQ(result.Loaded, c.Accepted);
  if (c.Accepted) {
    EXPECT_TRUE(result.Messages.empty());
    return;
  }
  EXPECT_EQ(result.Messages,
            std::vector<std::string>{" Sorry, but OTHER.HHG" + NotVersionText(*c.Pair)});
  EXPECT_TRUE(Get("OTHER.HHG") == bytes);
  EXPECT_EQ(Entries(), std::set<std::string>{"OTHER.HHG"});
  EXPECT_EQ(platform::heap::Used(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Sizes, OtherVersionTest,
    testing::Values(
        OtherVersionCase{"V102WithTrailingRecordsOfItsOwnSize", &testsupport::kPair103, 102, 60, 25,
                         true},
        OtherVersionCase{"V102WithTrailingRecordsAtA114Multiple", &testsupport::kPair103, 102, 40,
                         17, false},
        OtherVersionCase{"V103Of47Records", &testsupport::kPair103, 103, 47, 0, false},
        OtherVersionCase{"V103Of46Records", &testsupport::kPair103, 103, 46, 0, false},
        OtherVersionCase{"V103Of94Records", &testsupport::kPair103, 103, 94, 0, false},
        OtherVersionCase{"V103Of48Records", &testsupport::kPair103, 103, 48, 0, false},
        OtherVersionCase{"V102Of57RecordsTo104", &testsupport::kPair104, 102, 57, 0, false},
        OtherVersionCase{"V102Of56RecordsTo104", &testsupport::kPair104, 102, 56, 0, false},
        OtherVersionCase{"V104Of47RecordsTo103", &testsupport::kPair103, 104, 47, 0, false},
        OtherVersionCase{"V104Of57RecordsTo103", &testsupport::kPair103, 104, 57, 0, false},
        OtherVersionCase{"V104Of57RecordsTo104", &testsupport::kPair104, 104, 57, 0, false},
        OtherVersionCase{"V104Of47RecordsTo104", &testsupport::kPair104, 104, 47, 0, false}),
    [](const testing::TestParamInfo<OtherVersionCase>& param) {
      return std::string(param.param.Name);
    });

TEST_F(ConversionTest, AFileThatCannotBeOpenedShowsNothing) {
  const std::string source = OneSofa(kLayout102);
  Put("RO.HHG", source);
  chmod(Path("RO.HHG").c_str(), 0444);
  for (const char* name : {"RO.HHG", "MISSING.HHG"}) {
    const auto result = RunConversion(testsupport::kPair103, name);
    EXPECT_FALSE(result.Checked) << name;
    EXPECT_EQ(result.Outcome.Refused, convert::Refusal::NotOpened) << name;
    EXPECT_NE(result.Outcome.OpenError, 0) << name;
    EXPECT_TRUE(result.Messages.empty()) << name;
  }
  EXPECT_TRUE(testsupport::Console().Tones.empty());
  EXPECT_EQ(Get("RO.HHG"), source);
  EXPECT_EQ(Entries(), std::set<std::string>{"RO.HHG"});
}

// ---- the backup ----

TEST_F(ConversionTest, TheBackupGoesToTheWorkingDirectoryForAFileChosenElsewhere) {
  const std::string source = OneSofa(kLayout102);
  WriteHostFile(dir / "DATA/HOME.HHG", source);
  const std::string chosen = testsupport::DosPathOf(dir / "DATA") + "\\HOME.HHG";
  EXPECT_TRUE(RunConversion(testsupport::kPair103, chosen).Loaded);
  EXPECT_EQ(Get("HOME.$HG"), source);
  EXPECT_FALSE(fs::exists(dir / "DATA/HOME.$HG"));
  EXPECT_EQ(ReadHostFile(dir / "DATA/HOME.HHG"), OneSofa(kLayout103));
}

// An existing backup is moved to the first free NAME.$H1 .. NAME.$H9; with
// all nine taken no backup is made, and the file is converted all the same.
TEST_F(ConversionTest, AnExistingBackupIsKeptUnderTheFirstFreeName) {
  const std::string source = OneSofa(kLayout102);
  const std::string converted = OneSofa(kLayout103);
  struct Case {
    std::vector<std::string> Existing;
    std::string KeptAs;  // empty: no backup made
  };
  const Case cases[] = {{{"HOME.$HG"}, "HOME.$H1"},
                        {{"HOME.$HG", "HOME.$H1", "HOME.$H2"}, "HOME.$H3"},
                        {{"HOME.$HG", "HOME.$H2"}, "HOME.$H1"},
                        {{"HOME.$HG", "HOME.$H1", "HOME.$H2", "HOME.$H3", "HOME.$H4", "HOME.$H5",
                          "HOME.$H6", "HOME.$H7", "HOME.$H8", "HOME.$H9"},
                         ""}};
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    for (const std::string& name : c.Existing) Put(name, "old " + name);
    Put("HOME.HHG", source);
    const auto result = RunConversion(testsupport::kPair103, "HOME.HHG");
    EXPECT_EQ(Get("HOME.HHG"), converted);
    EXPECT_EQ(result.Outcome.Backup,
              c.KeptAs.empty() ? convert::BackupResult::NoFreeName : convert::BackupResult::Made);
    if (c.KeptAs.empty()) {
      EXPECT_EQ(result.Messages, std::vector<std::string>{" Unable to create backup:  HOME.$HG "});
      for (const std::string& name : c.Existing) EXPECT_EQ(Get(name), "old " + name);
    } else {
      EXPECT_TRUE(result.Messages.empty());
      EXPECT_EQ(Get("HOME.$HG"), source);
      EXPECT_EQ(Get(c.KeptAs), "old HOME.$HG");
    }
  }
}

TEST_F(ConversionTest, ABackupThatFailsStillLeadsToTheRewrite) {
  const std::string source = OneSofa(kLayout102);
  WriteHostFile(dir / "DATA/HOME.HHG", source);
  chmod(work.c_str(), 0555);  // the working directory takes no new file
  const std::string chosen = testsupport::DosPathOf(dir / "DATA") + "\\HOME.HHG";
  const auto result = RunConversion(testsupport::kPair103, chosen);
  chmod(work.c_str(), 0755);
  if (geteuid() != 0) {
    EXPECT_EQ(result.Messages, std::vector<std::string>{" Unable to create backup:  HOME.$HG "});
    EXPECT_EQ(result.Outcome.Backup, convert::BackupResult::CannotCreate);
  }
  EXPECT_EQ(result.Outcome.Reached, convert::kConverted);
  EXPECT_EQ(ReadHostFile(dir / "DATA/HOME.HHG"), OneSofa(kLayout103));
}

// ---- the choices the format leaves open ----

TEST_F(ConversionTest, AnEmptyFileIsBackedUpAndStaysAnEmptyFile) {
  Put("EMPTY.HHG", "");
  const auto result = RunConversion(testsupport::kPair103, "EMPTY.HHG");
  EXPECT_TRUE(result.Loaded);
  EXPECT_TRUE(result.Messages.empty());
  EXPECT_TRUE(fs::exists(Path("EMPTY.$HG")));
  EXPECT_EQ(Get("EMPTY.$HG"), "");
  EXPECT_EQ(Get("EMPTY.HHG"), "");
  EXPECT_EQ(Entries(), (std::set<std::string>{"EMPTY.HHG", "EMPTY.$HG"}));
}

// A file that ends while links still announce records: every record present
// is kept, and each announcing link whose record is missing is written 0.
TEST_F(ConversionTest, AFileEndingBeforeAnnouncedRecordsKeepsWhatIsThere) {
  struct Case {
    const char* Name;
    std::vector<RecordFields> In, Out;
  };
  const Case cases[] = {
      {"child announced", {Rec("A", 0, 0, 2)}, {Rec("A", 0, 0, 0)}},
      {"sibling announced", {Rec("A", 0, 1, 0)}, {Rec("A", 0, 0, 0)}},
      {"child there, sibling missing",
       {Rec("A", 0, 9, 9), Rec("B", 2, 0, 0)},
       {Rec("A", 0, 0, 2), Rec("B", 2, 0, 0)}},
      {"child's child missing and both siblings missing",
       {Rec("A", 0, 9, 9), Rec("B", 2, 9, 9)},
       {Rec("A", 0, 0, 2), Rec("B", 2, 0, 0)}},
      {"deep pending siblings",
       {Rec("A", 0, 5, 5), Rec("B", 2, 5, 5), Rec("C", 2, 0, 1), Rec("D", 2, 0, 0)},
       {Rec("A", 0, 0, 2), Rec("B", 2, 2, 2), Rec("C", 2, 0, 1), Rec("D", 2, 0, 0)}},
  };
  for (const Case& c : cases) {
    Put("CUT.HHG", Bytes(kLayout102, c.In));
    const auto result = RunConversion(testsupport::kPair103, "CUT.HHG");
    EXPECT_TRUE(result.Loaded) << c.Name;
    EXPECT_EQ(Get("CUT.HHG"), Bytes(kLayout103, c.Out)) << c.Name;
    fs::remove(Path("CUT.$HG"));
  }
}

// No memory for a node: the message, then the file is left alone (no
// backup, no rewrite) and no node is kept.
TEST_F(ConversionTest, RunningOutOfMemoryLeavesTheFileUntouched) {
  hhggen::ShapeOptions o;
  o.TheShape = hhggen::Shape::Random;
  o.Records = 40;
  const std::string source = hhggen::GenerateBytes(o);
  for (std::size_t nodes : {0, 1, 2, 39}) {
    Put("HOME.HHG", source);
    testsupport::StartConverter(nodes * 120 + 100);  // 94 + links, aligned to 8
    const auto result = RunConversion(testsupport::kPair103, "HOME.HHG");
    EXPECT_FALSE(result.Loaded) << nodes;
    EXPECT_EQ(result.Messages, std::vector<std::string>{" Not enough memory to add record "});
    EXPECT_EQ(result.Outcome.Refused, convert::Refusal::OutOfMemory) << nodes;
    EXPECT_EQ(result.Outcome.OutOfMemoryAt, static_cast<std::int32_t>(nodes) + 1) << nodes;
    EXPECT_EQ(Get("HOME.HHG"), source);
    EXPECT_EQ(Entries(), std::set<std::string>{"HOME.HHG"});
    EXPECT_EQ(platform::heap::Used(), 0u);
  }
  testsupport::StartConverter(40 * 120);
  EXPECT_TRUE(RunConversion(testsupport::kPair103, "HOME.HHG").Loaded);
}

// Deep into a large file, the refusal still comes at the first record whose
// node does not fit, wherever it falls among the nodes made ahead together;
// a budget of exactly the tree's nodes loads it, also when records that
// belong to no tree follow.
TEST_F(ConversionTest, MemoryRunsOutAtTheFirstRecordWhoseNodeDoesNotFit) {
  hhggen::ShapeOptions o;
  o.TheShape = hhggen::Shape::Household;
  o.Records = 6000;
  const std::string source = hhggen::GenerateBytes(o);
  for (std::size_t nodes : {2047, 2048, 2049, 4097, 5999}) {
    Put("HOME.HHG", source);
    testsupport::StartConverter(nodes * 120 + 100);
    const auto result = RunConversion(testsupport::kPair103, "HOME.HHG");
    EXPECT_FALSE(result.Loaded) << nodes;
    EXPECT_EQ(result.Messages, std::vector<std::string>{" Not enough memory to add record "});
    EXPECT_EQ(result.Outcome.OutOfMemoryAt, static_cast<std::int32_t>(nodes) + 1) << nodes;
    EXPECT_EQ(Get("HOME.HHG"), source);
    EXPECT_EQ(platform::heap::Used(), 0u);
  }
  o.Trailing = 500;
  Put("HOME.HHG", hhggen::GenerateBytes(o));
  testsupport::StartConverter(6000 * 120 - 2);  // the last node's links and record: 118 bytes
  EXPECT_TRUE(RunConversion(testsupport::kPair103, "HOME.HHG").Loaded);
  o.Trailing = 0;
  o.Version = 103;
  EXPECT_TRUE(Get("HOME.HHG") == hhggen::GenerateBytes(o));
}

// Large trees of every kind of branching convert whole: the writer takes
// the siblings still to come in order while it gives the nodes written back.
TEST_F(ConversionTest, LargeTreesOfEveryShapeConvertWhole) {
  for (const hhggen::Shape shape :
       {hhggen::Shape::Household, hhggen::Shape::Random, hhggen::Shape::Wide}) {
    hhggen::ShapeOptions o;
    o.TheShape = shape;
    o.Records = 60000;
    o.MarkerEvery = 5;
    Put("BIG.HHG", hhggen::GenerateBytes(o));
    EXPECT_TRUE(RunConversion(testsupport::kPair103, "BIG.HHG").Loaded);
    o.Version = 103;
    EXPECT_TRUE(Get("BIG.HHG") == hhggen::GenerateBytes(o)) << static_cast<int>(shape);
    fs::remove(Path("BIG.$HG"));
  }
}

// The walks are loops, not recursion: a million siblings and a chain of a
// million children both load and convert.
class MillionTest : public ConversionTest, public testing::WithParamInterface<hhggen::Shape> {};

TEST_P(MillionTest, AMillionRecordsLoadAndConvert) {
  hhggen::ShapeOptions o;
  o.TheShape = GetParam();
  o.Records = 1000000;
  o.TheTexts = hhggen::Texts::Empty;
  Put("BIG.HHG", hhggen::GenerateBytes(o));
  EXPECT_TRUE(RunConversion(testsupport::kPair103, "BIG.HHG").Loaded);
  o.Version = 103;
  EXPECT_TRUE(Get("BIG.HHG") == hhggen::GenerateBytes(o));
}

INSTANTIATE_TEST_SUITE_P(SiblingChainAndChildChain, MillionTest,
                         testing::Values(hhggen::Shape::Flat, hhggen::Shape::Deep),
                         [](const auto& param) {
                           return param.param == hhggen::Shape::Flat ? "Siblings" : "Children";
                         });

// ---- the bound file ----

// A sibling made between the steps shifts the generated aliases of its
// directory, so the chosen name comes to mean another directory: the steps
// still work on the file the name meant when CheckFile bound it.
TEST_F(ConversionTest, TheStepsWorkOnTheFileTheNameMeantWhenChosen) {
  const std::string a = OneSofa(kLayout102);
  const std::string b = Bytes(kLayout102, {Rec("OTHER", 0, 0, 0)});
  WriteHostFile(dir / "W/householdA/HOME.HHG", a);
  WriteHostFile(dir / "W/householdB/HOME.HHG", b);
  ConversionRequest request;
  request.Pair = &testsupport::kPair103;
  platform::Assign(request.Source.FileName,
                   testsupport::DosPathOf(dir / "W") + "\\HOUSEH~1\\HOME.HHG");
  Conversion c(request);
  testsupport::PushAnswers();
  ASSERT_TRUE(CheckFile(c));
  fs::create_directory(dir / "W/HOUSEHOLD0");  // sorts before both
  ASSERT_TRUE(LoadFile(c));
  BackupFile(c);
  WriteConverted(c);
  EXPECT_TRUE(testsupport::Console().Messages.empty());
  EXPECT_EQ(ReadHostFile(dir / "W/householdA/HOME.HHG"), OneSofa(kLayout103));
  EXPECT_EQ(ReadHostFile(dir / "W/householdB/HOME.HHG"), b);
  EXPECT_EQ(Get("HOME.$HG"), a);
}

// A caller without a terminal: the file bound by its host path, the backup
// at a host path of its own (earlier backups kept beside it), the messages
// to a sink of its own.
std::vector<std::string> sunk;
void Sink(std::string_view message) { sunk.emplace_back(message); }

TEST_F(ConversionTest, AHostPathABackupPathAndASinkOfTheCallersOwn) {
  const std::string source = OneSofa(kLayout102);
  WriteHostFile(dir / "in dir/home file.hhg", source);
  WriteHostFile(dir / "backups/home.$hg", "earlier");
  ConversionRequest c;
  c.Pair = &testsupport::kPair103;
  platform::Assign(c.Source.FileName, "HOME.HHG");
  c.Show = Sink;
  c.Backup.HostPath = dir / "backups/home.$hg";
  platform::dos::BoundFile chosen;
  ASSERT_EQ(platform::dos::BindHostPath(chosen, dir / "in dir/home file.hhg"), platform::dos::kOk);
  c.Source.Bound = &chosen;
  sunk.clear();
  const int before = testsupport::Console().Presents;
  const convert::Outcome outcome = ConvertFile(c);
  EXPECT_EQ(outcome.Reached, kConverted);
  EXPECT_EQ(outcome.Backup, convert::BackupResult::Made);
  EXPECT_EQ(outcome.Records, 1);
  EXPECT_TRUE(sunk.empty());
  EXPECT_EQ(ReadHostFile(dir / "in dir/home file.hhg"), OneSofa(kLayout103));
  EXPECT_EQ(ReadHostFile(dir / "backups/home.$hg"), source);
  EXPECT_EQ(ReadHostFile(dir / "backups/home.$h1"), "earlier");
  EXPECT_EQ(Entries(), std::set<std::string>{});

  WriteHostFile(dir / "in dir/bad.hhg", "x");
  ConversionRequest bad;
  bad.Pair = &testsupport::kPair103;
  platform::Assign(bad.Source.FileName, "BAD.HHG");
  bad.Show = Sink;
  platform::dos::BoundFile badFile;
  ASSERT_EQ(platform::dos::BindHostPath(badFile, dir / "in dir/bad.hhg"), platform::dos::kOk);
  bad.Source.Bound = &badFile;
  EXPECT_EQ(ConvertFile(bad).Reached, kNotChecked);
  EXPECT_EQ(sunk, std::vector<std::string>{" Sorry, but BAD.HHG is not a v1.01/1.02 file "});
  EXPECT_EQ(testsupport::Console().Presents, before + 2);  // and no message window
  EXPECT_TRUE(testsupport::Console().Messages.empty());
}

// The screen is shown once before the steps begin, so what the caller drew
// is on the terminal while they run; a file that fails to open shows nothing
// more.
TEST_F(ConversionTest, TheScreenIsShownBeforeTheStepsBegin) {
  testsupport::MessageConsole& con = testsupport::Console();
  kit::WriteAt(10, 19, 15, 1, "THE PANEL");
  const int before = con.Presents;
  ConversionRequest c;
  c.Pair = &testsupport::kPair103;
  platform::Assign(c.Source.FileName, "MISSING.HHG");
  EXPECT_EQ(ConvertFile(c).Reached, kNotChecked);
  EXPECT_EQ(con.Presents, before + 1);
  EXPECT_EQ(platform::console::RowText(19, 10, 9), "THE PANEL");
}

// ---- the safe rewrite ----

TEST_F(ConversionTest, TheRewrittenFileKeepsItsPermissionBitsAndLeavesNothingBehind) {
  Put("HOME.HHG", OneSofa(kLayout102));
  chmod(Path("HOME.HHG").c_str(), 0641);
  // A file of a hidden name the rewrite might take is someone's: kept.
  Put(".HOME.$$$", "a file of its own");
  EXPECT_TRUE(RunConversion(testsupport::kPair103, "HOME.HHG").Loaded);
  struct stat st {};
  ASSERT_EQ(stat(Path("HOME.HHG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0641u);
  EXPECT_EQ(Get(".HOME.$$$"), "a file of its own");
  EXPECT_EQ(Entries(), (std::set<std::string>{"HOME.HHG", "HOME.$HG", ".HOME.$$$"}));
}

// A chosen name that is a symbolic link: the file it leads to is converted
// and the link stays a link.
TEST_F(ConversionTest, ALinkStaysALinkToTheConvertedFile) {
  const std::string source = OneSofa(kLayout102);
  WriteHostFile(dir / "DATA/REAL.HHG", source);
  fs::create_symlink(dir / "DATA/REAL.HHG", Path("LINK.HHG"));
  EXPECT_TRUE(RunConversion(testsupport::kPair103, "LINK.HHG").Loaded);
  EXPECT_TRUE(fs::is_symlink(Path("LINK.HHG")));
  EXPECT_EQ(ReadHostFile(dir / "DATA/REAL.HHG"), OneSofa(kLayout103));
  EXPECT_EQ(Get("LINK.$HG"), source);
  EXPECT_EQ(Entries(), (std::set<std::string>{"LINK.HHG", "LINK.$HG"}));
}

// A link onto another file system: the replacement is made in the
// directory of the file the link leads to, so the rename stays on one file
// system.
TEST_F(ConversionTest, ALinkOntoAnotherFileSystemIsConverted) {
  struct stat here {
  }, shm{};
  if (stat(work.c_str(), &here) != 0 || stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev) {
    GTEST_SKIP() << "no second file system at /dev/shm";
  }
  const std::string target = "/dev/shm/hhg-link-test-" + std::to_string(getpid()) + ".hhg";
  const std::string source = OneSofa(kLayout102);
  WriteHostFile(target, source);
  fs::create_symlink(target, Path("LINK.HHG"));
  const auto result = RunConversion(testsupport::kPair103, "LINK.HHG");
  const std::string converted = ReadHostFile(target);
  fs::remove(target);
  EXPECT_TRUE(result.Loaded);
  EXPECT_TRUE(result.Messages.empty());
  EXPECT_EQ(converted, OneSofa(kLayout103));
  EXPECT_TRUE(fs::is_symlink(Path("LINK.HHG")));
  EXPECT_EQ(Get("LINK.$HG"), source);
}

// A backup is as private as its original, as cp -p keeps it: the original's
// permission bits (never a set-id bit), owner and group, and modification
// time, whatever the umask of the program that makes it. The converted file
// keeps the original's mode as it is, set-id bits included.
TEST_F(ConversionTest, ABackupKeepsTheModeOwnerAndTimeOfItsOriginal) {
  struct Case {
    mode_t Mode;
    mode_t Umask;
    mode_t Expected;
  };
  const Case cases[] = {{0600, 0000, 0600},  {0640, 0000, 0640}, {0644, 0000, 0644},
                        {0600, 0077, 0600},  {0640, 0077, 0640}, {0644, 0077, 0644},
                        {04755, 0022, 0755}, {0666, 0022, 0666}};
  const bool root = geteuid() == 0;
  for (const Case& c : cases) {
    fs::remove(Path("HOME.$HG"));
    Put("HOME.HHG", OneSofa(kLayout102));
    ASSERT_EQ(chmod(Path("HOME.HHG").c_str(), c.Mode), 0);
    if (root) {
      ASSERT_EQ(chown(Path("HOME.HHG").c_str(), 65534, 65534), 0);
    }
    const struct timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("HOME.HHG").c_str(), times, 0), 0);
    struct stat original {};  // a change of owner may have taken a set-id bit
    ASSERT_EQ(stat(Path("HOME.HHG").c_str(), &original), 0);
    const mode_t saved = umask(c.Umask);
    const auto result = RunConversion(testsupport::kPair103, "HOME.HHG");
    umask(saved);
    EXPECT_TRUE(result.Messages.empty());
    struct stat st {};
    ASSERT_EQ(stat(Path("HOME.$HG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.Expected) << std::oct << c.Mode << " umask " << c.Umask;
    EXPECT_EQ(st.st_mtim.tv_sec, 1234567890);
    EXPECT_EQ(st.st_mtim.tv_nsec, 123456789);
    if (root) {
      EXPECT_EQ(st.st_uid, 65534u);
      EXPECT_EQ(st.st_gid, 65534u);
    }
    ASSERT_EQ(stat(Path("HOME.HHG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, original.st_mode & 07777) << "converted, " << std::oct << c.Mode;
  }
}

// A file named as its own backup (HOME.$HG chosen for conversion) keeps its
// name, converted; its original goes to the first free kept name, as any
// older backup does, whatever the letter case of the kept names there.
TEST_F(ConversionTest, AFileNamedAsItsOwnBackupIsBackedUpUnderTheFirstFreeKeptName) {
  Put("HOME.$HG", OneSofa(kLayout102));
  Put("home.$h1", "an older backup");
  const auto result = RunConversion(testsupport::kPair103, "HOME.$HG");
  EXPECT_TRUE(result.Loaded);
  EXPECT_TRUE(result.Messages.empty());
  EXPECT_EQ(result.Outcome.Backup, convert::BackupResult::Made);
  EXPECT_EQ(Get("HOME.$HG"), OneSofa(kLayout103));
  EXPECT_EQ(Get("HOME.$H2"), OneSofa(kLayout102));
  EXPECT_EQ(Get("home.$h1"), "an older backup");
  EXPECT_EQ(Entries(), (std::set<std::string>{"HOME.$HG", "home.$h1", "HOME.$H2"}));
}

// Kept names are found whatever their letter case: with HOME.$HG and
// home.$h1 there, the earlier backup goes to HOME.$H2, never to a second
// file of the DOS name HOME.$H1.
TEST_F(ConversionTest, KeptNamesAreFoundWhateverTheirLetterCase) {
  Put("HOME.HHG", OneSofa(kLayout102));
  Put("HOME.$HG", "the last backup");
  Put("home.$h1", "an older backup");
  const auto result = RunConversion(testsupport::kPair103, "HOME.HHG");
  EXPECT_TRUE(result.Messages.empty());
  EXPECT_EQ(Get("HOME.$HG"), OneSofa(kLayout102));
  EXPECT_EQ(Get("home.$h1"), "an older backup");
  EXPECT_EQ(Get("HOME.$H2"), "the last backup");
  EXPECT_EQ(Entries(), (std::set<std::string>{"HOME.HHG", "HOME.$HG", "home.$h1", "HOME.$H2"}));

  // A backup name taken in another letter case is an earlier backup too.
  Put("HOME.HHG", OneSofa(kLayout102));
  fs::rename(Path("HOME.$HG"), Path("home.$hg"));
  EXPECT_TRUE(RunConversion(testsupport::kPair103, "HOME.HHG").Messages.empty());
  EXPECT_EQ(Get("HOME.$H3"), OneSofa(kLayout102));
  EXPECT_EQ(Get("HOME.$HG"), OneSofa(kLayout102));
  EXPECT_FALSE(fs::exists(Path("home.$hg")));
}

// A caller that names files by their host names has them shown whole in
// the messages: the file's name, and the name of the backup's host path.
TEST_F(ConversionTest, HostNamesAreShownWholeInTheMessages) {
  WriteHostFile(dir / "in dir/garage file.v2.hhg", "x");
  ConversionRequest bad;
  bad.Pair = &testsupport::kPair103;
  bad.Source.ShownName = "garage file.v2.hhg";
  bad.Show = Sink;
  platform::dos::BoundFile badFile;
  ASSERT_EQ(platform::dos::BindHostPath(badFile, dir / "in dir/garage file.v2.hhg"),
            platform::dos::kOk);
  bad.Source.Bound = &badFile;
  sunk.clear();
  EXPECT_EQ(ConvertFile(bad).Reached, kNotChecked);
  EXPECT_EQ(sunk,
            std::vector<std::string>{" Sorry, but garage file.v2.hhg is not a v1.01/1.02 file "});

  WriteHostFile(dir / "in dir/home.hhg", OneSofa(kLayout102));
  ConversionRequest c;
  c.Pair = &testsupport::kPair103;
  c.Show = Sink;
  c.Backup.HostPath = dir / "no such dir/home file.$HG";
  platform::dos::BoundFile chosen;
  ASSERT_EQ(platform::dos::BindHostPath(chosen, dir / "in dir/home.hhg"), platform::dos::kOk);
  c.Source.Bound = &chosen;
  sunk.clear();
  EXPECT_EQ(ConvertFile(c).Reached, kConverted);
  EXPECT_EQ(sunk, std::vector<std::string>{" Unable to create backup:  home file.$HG "});
}

// ---- the lock of the backup's directory ----

// Another program holds the lock of the directory: the wait shows in the
// message window; Esc gives it up, and a lock held for the whole wait is
// told. Either way nothing is made and the file stays as it was; a lock let
// go meanwhile is taken and the file converted.
TEST_F(ConversionTest, AHeldLockIsWaitedForInTheMessageWindowAndEscGivesUp) {
  namespace keys = platform::keys;
  const std::string source = OneSofa(kLayout102);
  struct Case {
    const char* Name;
    std::uint64_t EscAfterMs;    // 0: no Esc
    std::uint64_t LetGoAfterMs;  // 0: held throughout
    int Reached;
    std::vector<std::string> Messages;
  };
  const Case cases[] = {
      {"Esc", 3000, 0, kNotWritten, {}},
      {"held throughout",
       0,
       0,
       kNotWritten,
       {" Another program holds the lock:  HOME.HHG not converted "}},
      {"let go", 0, 2000, kConverted, {}},
  };
  for (const Case& c : cases) {
    for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    Put("HOME.HHG", source);
    testsupport::LockHolder holder;
    ASSERT_TRUE(holder.Hold(work));
    testsupport::MessageConsole& con = testsupport::Console();
    con.Messages.clear();
    con.Script.clear();
    // Esc at its time; otherwise a key long after the bound answers the
    // message that tells of it.
    platform::console::PushKey(con, c.EscAfterMs != 0 ? keys::Esc : keys::Enter,
                               c.EscAfterMs != 0 ? c.EscAfterMs : 60000);
    ConversionRequest request;
    request.Pair = &testsupport::kPair103;
    platform::Assign(request.Source.FileName, "HOME.HHG");
    request.Backup.Wait = WaitOnScreen();
    std::set<std::string> shown;  // the message window's row while it waits
    const std::uint64_t start = con.Clock;
    const auto pause = request.Backup.Wait.Pause;
    request.Backup.Wait.Pause = [&](int ms) {
      shown.insert(platform::console::RowText(kMessageRow + 1, kMessageColumn + 1,
                                              static_cast<int>(kLockWaitMessage.size())));
      if (c.LetGoAfterMs != 0 && con.Clock - start >= c.LetGoAfterMs) holder.LetGo();
      return pause(ms);
    };
    const Outcome outcome = ConvertFile(request);
    EXPECT_EQ(outcome.Reached, c.Reached) << c.Name;
    EXPECT_EQ(shown, std::set<std::string>{std::string(kLockWaitMessage)}) << c.Name;
    EXPECT_EQ(con.Messages, c.Messages) << c.Name;
    if (c.Reached == kConverted) {
      EXPECT_EQ(Get("HOME.HHG"), OneSofa(kLayout103)) << c.Name;
      EXPECT_EQ(Get("HOME.$HG"), source) << c.Name;
    } else {
      EXPECT_EQ(outcome.Backup, BackupResult::Locked) << c.Name;
      EXPECT_EQ(Get("HOME.HHG"), source) << c.Name;
      EXPECT_EQ(Entries(), std::set<std::string>{"HOME.HHG"}) << c.Name;
    }
    // The window is gone once the wait ends.
    EXPECT_NE(platform::console::RowText(kMessageRow + 1, kMessageColumn + 1,
                                         static_cast<int>(kLockWaitMessage.size())),
              kLockWaitMessage)
        << c.Name;
    // The bound is 10 seconds of the console's clock.
    if (c.EscAfterMs == 0 && c.LetGoAfterMs == 0) {
      EXPECT_GE(con.Clock - start, 10000u) << c.Name;
      EXPECT_LT(con.Clock - start, 11000u + 60000u) << c.Name;
    }
  }
}

// A message that waits for a key is shown with the directory's lock let
// go, so that no other program converting there waits for the user; it is
// taken again for the rewrite, which another program's lock taken meanwhile
// holds off (here past a short bound: the file stays as it was).
TEST_F(ConversionTest, TheLockIsLetGoWhileAMessageWaitsForAKey) {
  const std::string source = OneSofa(kLayout102);
  for (const bool takenMeanwhile : {false, true}) {
    for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
    for (const char* kept : {"HOME.$HG", "HOME.$H1", "HOME.$H2", "HOME.$H3", "HOME.$H4", "HOME.$H5",
                             "HOME.$H6", "HOME.$H7", "HOME.$H8", "HOME.$H9"}) {
      Put(kept, "old");
    }
    Put("HOME.HHG", source);
    testsupport::LockHolder holder;
    ConversionRequest request;
    request.Pair = &testsupport::kPair103;
    platform::Assign(request.Source.FileName, "HOME.HHG");
    request.Backup.Wait.BoundMs = 200;
    std::vector<std::string> shown;
    std::vector<bool> freeWhileShown;
    request.Show = [&](std::string_view message) {
      shown.emplace_back(message);
      freeWhileShown.push_back(testsupport::LockFreeForOthers(work));
      if (takenMeanwhile && shown.size() == 1) {
        ASSERT_TRUE(holder.Hold(work));
      }
    };
    const Outcome outcome = ConvertFile(request);
    if (takenMeanwhile) {
      EXPECT_EQ(outcome.Reached, kNotWritten);
      EXPECT_EQ(shown, (std::vector<std::string>{
                           " Unable to create backup:  HOME.$HG ",
                           " Another program holds the lock:  HOME.HHG not converted "}));
      EXPECT_EQ(Get("HOME.HHG"), source);
    } else {
      EXPECT_EQ(outcome.Reached, kConverted);
      EXPECT_EQ(shown, std::vector<std::string>{" Unable to create backup:  HOME.$HG "});
      EXPECT_EQ(Get("HOME.HHG"), OneSofa(kLayout103));
    }
    // Free of this program's lock while the first waits for its key.
    ASSERT_FALSE(freeWhileShown.empty());
    EXPECT_TRUE(freeWhileShown.front()) << takenMeanwhile;
  }
}

}  // namespace
