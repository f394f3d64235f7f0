// hhgdump end to end: the real binary with no terminal attached, over small
// files written here record by record and large ones from the generator.
// The expected outputs are written out by hand.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "convert/printable.h"
#include "tests/support/binary_path.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"
#include "tools/hhg_shapes.h"

namespace {

using testsupport::BinaryPath;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

hhggen::RecordFields Record(const std::string& text1, const std::string& text2,
                            const std::string& text3, std::uint8_t first, std::uint32_t next,
                            std::uint32_t child) {
  hhggen::RecordFields r;
  r.Text1 = text1;
  r.Text2 = text2;
  r.Text3 = text3;
  r.Data[0] = first;
  r.Data[13] = 0xAB;
  r.Next = next;
  r.Child = child;
  return r;
}

// Two rooms with their goods, one of them with the child marker, and one
// record after the tree, whose links announce nothing that is read.
std::vector<hhggen::RecordFields> SmallHome() {
  std::vector<hhggen::RecordFields> records = {
      Record("KITCHEN", "", "ROOM", 1, 2, 2),
      Record("TABLE", "$80.00", "NEEDS REPAIR", 2, 2, 0),
      Record("KETTLE", "$12.50", "GIFT", 3, 0, 1),
      Record("GARAGE", "", "ROOM", 4, 0, 2),
      Record("BICYCLE", "$120.00", "BOUGHT NEW 1991", 5, 0, 0),
      Record("ATTIC", "", "", 6, 7, 7),
  };
  for (std::size_t i = 1; i < records.size(); ++i) records[i].Parent = 2;
  return records;
}

class Dump : public testing::Test {
 protected:
  testsupport::TempDir dir;

  void Put(const std::string& name, const std::string& bytes) { WriteHostFile(dir / name, bytes); }

  testsupport::PipedRun Run(std::vector<std::string> args, const std::string& outputFile = "") {
    testsupport::PipedRun run;
    run.Program = BinaryPath("hhgdump");
    run.Args = std::move(args);
    run.WorkDir = dir.Path;
    run.OutputFile = outputFile;
    run.TimeoutMs = 120000;
    EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
    return run;
  }
};

// Replaces every "@V" in the text by the version.
std::string WithVersion(std::string text, const std::string& version) {
  for (std::size_t at = text.find("@V"); at != std::string::npos; at = text.find("@V", at)) {
    text.replace(at, 2, version);
  }
  return text;
}

struct FormCase {
  const char* Name;
  std::vector<std::string> Options;
  const char* Expected;  // @V stands for the version's number
};

const FormCase kForms[] = {
    {"Text",
     {},
     "home.hhg: v@V, 6 records, 2 top-level, greatest depth 1, 1 after the tree\n"
     "      1  KITCHEN |  | ROOM\n"
     "      2    TABLE | $80.00 | NEEDS REPAIR\n"
     "      3    KETTLE | $12.50 | GIFT [child marker]\n"
     "      4  GARAGE |  | ROOM\n"
     "      5    BICYCLE | $120.00 | BOUGHT NEW 1991\n"
     "after the tree (a conversion leaves these out):\n"
     "      6  ATTIC |  | \n"},
    {"TextWithData",
     {"--data"},
     "home.hhg: v@V, 6 records, 2 top-level, greatest depth 1, 1 after the tree\n"
     "      1  01000000000000000000000000ab  KITCHEN |  | ROOM\n"
     "      2  02000000000000000000000000ab    TABLE | $80.00 | NEEDS REPAIR\n"
     "      3  03000000000000000000000000ab    KETTLE | $12.50 | GIFT [child marker]\n"
     "      4  04000000000000000000000000ab  GARAGE |  | ROOM\n"
     "      5  05000000000000000000000000ab    BICYCLE | $120.00 | BOUGHT NEW 1991\n"
     "after the tree (a conversion leaves these out):\n"
     "      6  06000000000000000000000000ab  ATTIC |  | \n"},
    {"Json",
     {"--json"},
     R"({"file":"home.hhg","version":"@V","record":1,"parent":0,"depth":0,"text1":"KITCHEN","text2":"","text3":"ROOM","data":"01000000000000000000000000ab","marker":false,"in_tree":true,"damaged":false,"path":[]}
{"file":"home.hhg","version":"@V","record":2,"parent":1,"depth":1,"text1":"TABLE","text2":"$80.00","text3":"NEEDS REPAIR","data":"02000000000000000000000000ab","marker":false,"in_tree":true,"damaged":false,"path":["KITCHEN"]}
{"file":"home.hhg","version":"@V","record":3,"parent":1,"depth":1,"text1":"KETTLE","text2":"$12.50","text3":"GIFT","data":"03000000000000000000000000ab","marker":true,"in_tree":true,"damaged":false,"path":["KITCHEN"]}
{"file":"home.hhg","version":"@V","record":4,"parent":0,"depth":0,"text1":"GARAGE","text2":"","text3":"ROOM","data":"04000000000000000000000000ab","marker":false,"in_tree":true,"damaged":false,"path":[]}
{"file":"home.hhg","version":"@V","record":5,"parent":4,"depth":1,"text1":"BICYCLE","text2":"$120.00","text3":"BOUGHT NEW 1991","data":"05000000000000000000000000ab","marker":false,"in_tree":true,"damaged":false,"path":["GARAGE"]}
{"file":"home.hhg","version":"@V","record":6,"parent":null,"depth":null,"text1":"ATTIC","text2":"","text3":"","data":"06000000000000000000000000ab","marker":false,"in_tree":false,"damaged":false,"path":null}
)"},
    {"Csv",
     {"--csv"},
     "file,version,record,parent,depth,text1,text2,text3,data,marker,in_tree,damaged,path\r\n"
     "home.hhg,@V,1,0,0,KITCHEN,,ROOM,01000000000000000000000000ab,false,true,false,\r\n"
     "home.hhg,@V,2,1,1,TABLE,$80.00,NEEDS "
     "REPAIR,02000000000000000000000000ab,false,true,false,KITCHEN\r\n"
     "home.hhg,@V,3,1,1,KETTLE,$12.50,GIFT,03000000000000000000000000ab,true,true,false,KITCHEN\r\n"
     "home.hhg,@V,4,0,0,GARAGE,,ROOM,04000000000000000000000000ab,false,true,false,\r\n"
     "home.hhg,@V,5,4,1,BICYCLE,$120.00,BOUGHT NEW 1991,05000000000000000000000000ab,false,true,"
     "false,GARAGE\r\n"
     "home.hhg,@V,6,,,ATTIC,,,06000000000000000000000000ab,false,false,false,\r\n"},
};

struct VersionAndForm {
  int Version;
  const char* Number;
  FormCase Form;
};

void PrintTo(const VersionAndForm& c, std::ostream* os) { *os << c.Version << c.Form.Name; }

class DumpForms : public Dump, public testing::WithParamInterface<VersionAndForm> {};

// Each form of a small file of each version; the version is found from the
// file alone.
TEST_P(DumpForms, ShowTheRecordsInFileOrder) {
  const VersionAndForm& c = GetParam();
  const std::string bytes = hhggen::FileBytes(*hhggen::LayoutOf(c.Version), SmallHome());
  Put("home.hhg", bytes);
  std::vector<std::string> args = c.Form.Options;
  args.push_back("home.hhg");
  const auto run = Run(args);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout, WithVersion(c.Form.Expected, c.Number));
  EXPECT_TRUE(ReadHostFile(dir / "home.hhg") == bytes);
}

std::vector<VersionAndForm> AllVersionsAndForms() {
  std::vector<VersionAndForm> cases;
  const std::pair<int, const char*> versions[] = {{102, "1.01/1.02"}, {103, "1.03"}, {104, "1.04"}};
  for (const auto& [version, number] : versions) {
    for (const FormCase& form : kForms) cases.push_back({version, number, form});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Versions, DumpForms, testing::ValuesIn(AllVersionsAndForms()),
                         [](const testing::TestParamInfo<VersionAndForm>& param) {
                           return "V" + std::to_string(param.param.Version) + param.param.Form.Name;
                         });

// Several files: the text form puts an empty line between them, CSV has one
// header row; a file that is refused is said on standard error, the others
// are shown, and the exit status is 1.
TEST_F(Dump, FilesFollowOneAnotherAndARefusedOneIsSaid) {
  Put("a.hhg", hhggen::FileBytes(convert::kLayout103, {Record("HALL", "", "ROOM", 1, 0, 0)}));
  Put("b.hhg", hhggen::FileBytes(convert::kLayout104, {Record("STUDY", "", "ROOM", 2, 0, 0)}));
  Put("bad.hhg", std::string(1000, 'x'));
  auto run = Run({"a.hhg", "bad.hhg", "missing.hhg", "b.hhg"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout,
            "a.hhg: v1.03, 1 record, 1 top-level, greatest depth 0, 0 after the tree\n"
            "      1  HALL |  | ROOM\n"
            "\n"
            "b.hhg: v1.04, 1 record, 1 top-level, greatest depth 0, 0 after the tree\n"
            "      1  STUDY |  | ROOM\n");
  EXPECT_EQ(run.Stderr,
            "hhgdump: bad.hhg: its size, 1000 bytes, is not a whole number of 94-, 114- or "
            "124-byte records\n"
            "hhgdump: missing.hhg: No such file or directory\n");
  run = Run({"--csv", "a.hhg", "b.hhg"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(
      run.Stdout,
      "file,version,record,parent,depth,text1,text2,text3,data,marker,in_tree,damaged,path\r\n"
      "a.hhg,1.03,1,0,0,HALL,,ROOM,01000000000000000000000000ab,false,true,false,\r\n"
      "b.hhg,1.04,1,0,0,STUDY,,ROOM,02000000000000000000000000ab,false,true,false,\r\n");
}

// A room two levels deep: each record's path names every ancestor from the
// top level down, so one select finds every good under a room.
TEST_F(Dump, ThePathNamesEveryAncestor) {
  std::vector<hhggen::RecordFields> records = {
      Record("HOUSE", "", "", 1, 0, 2),        Record("BATH ROOM", "", "", 2, 2, 2),
      Record("CABINET, OLD", "", "", 3, 2, 2), Record("TOWEL", "", "", 4, 0, 0),
      Record("SINK", "", "", 5, 0, 0),         Record("SHED", "", "", 6, 0, 0),
  };
  for (std::size_t i = 1; i < 5; ++i) records[i].Parent = 2;
  Put("home.hhg", hhggen::FileBytes(convert::kLayout103, records));
  auto run = Run({"--json", "home.hhg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  std::vector<std::string> paths;
  for (std::size_t at = 0; (at = run.Stdout.find("\"path\":", at)) != std::string::npos; ++at) {
    paths.push_back(run.Stdout.substr(at + 7, run.Stdout.find('}', at) - at - 7));
  }
  EXPECT_EQ(paths, (std::vector<std::string>{R"([])", R"(["HOUSE"])", R"(["HOUSE","BATH ROOM"])",
                                             R"(["HOUSE","BATH ROOM","CABINET, OLD"])",
                                             R"(["HOUSE","BATH ROOM"])", R"(["HOUSE"])"}));
  run = Run({"--csv", "home.hhg"});
  std::vector<std::string> ends;
  for (std::size_t at = 0; (at = run.Stdout.find("false,", at)) != std::string::npos;) {
    const std::size_t end = run.Stdout.find("\r\n", at);
    const std::string rest = run.Stdout.substr(at, end - at);
    if (rest.rfind("false,true,false,", 0) == 0) ends.push_back(rest.substr(17));
    at = end;
  }
  EXPECT_EQ(ends, (std::vector<std::string>{"", "HOUSE", "HOUSE / BATH ROOM",
                                            "\"HOUSE / BATH ROOM / CABINET, OLD\"",
                                            "HOUSE / BATH ROOM", "HOUSE"}));
}

// - is standard input, a pipe or a file, named - in the output; ./- is the
// file named -.
TEST_F(Dump, DashReadsStandardInput) {
  const std::string bytes =
      hhggen::FileBytes(convert::kLayout104, {Record("HALL", "", "ROOM", 1, 0, 0)});
  Put("-", hhggen::FileBytes(convert::kLayout103, {Record("DASH", "", "", 1, 0, 0)}));
  testsupport::PipedRun run;
  run.Program = BinaryPath("hhgdump");
  run.Args = {"--csv", "-", "./-"};
  run.WorkDir = dir.Path;
  run.Input = bytes;
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(
      run.Stdout,
      "file,version,record,parent,depth,text1,text2,text3,data,marker,in_tree,damaged,path\r\n"
      "-,1.04,1,0,0,HALL,,ROOM,01000000000000000000000000ab,false,true,false,\r\n"
      "./-,1.03,1,0,0,DASH,,,01000000000000000000000000ab,false,true,false,\r\n");
}

// Standard input from a pipe is held in a file without a name; when that
// file cannot take it all (here a file size limit, a short write and then
// a refused one), the reason is said.
TEST_F(Dump, StandardInputThatCannotBeHeldIsSaidWhy) {
  testsupport::PipedRun run;
  run.Program = BinaryPath("hhgdump");
  run.Args = {"-"};
  run.WorkDir = dir.Path;
  run.Input = std::string(200000, 'x');
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  small.rlim_cur = 100000;  // not a whole number of the program's reads
  void (*const savedHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool ran = testsupport::Run(run);
  setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, savedHandler);
  ASSERT_TRUE(ran) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Stderr, "hhgdump: -: File too large\n");
}

// The forms getopt_long gives every option: an abbreviation, a value apart
// or joined, options after a FILE, and -- before a FILE that looks like one.
TEST_F(Dump, OptionsTakeEveryGetoptForm) {
  const std::string bytes =
      hhggen::FileBytes(convert::kLayout103, {Record("HALL", "", "ROOM", 1, 0, 0)});
  Put("a.hhg", bytes);
  Put("--json", bytes);
  const std::string line =
      "a.hhg,1.03,1,0,0,HALL,,ROOM,01000000000000000000000000ab,false,true,false,\r\n";
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--cs", "--as", "1.03", "a.hhg"},
        std::vector<std::string>{"a.hhg", "--as=1.03", "--csv"}}) {
    const auto run = Run(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_EQ(run.Stdout.substr(run.Stdout.find('\n') + 1), line);
  }
  const auto run = Run({"--csv", "--", "--json"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_NE(run.Stdout.find("\n--json,1.03,1,"), std::string::npos) << run.Stdout;
}

// A file all of whose bytes announce a child and a sibling, but the first
// record's ParentLink, in both the v1.01/1.02 and the v1.03 view: each
// view's tree takes in every record of the file.
std::string AnnouncingEverywhere(std::size_t size) {
  std::string bytes(size, '\x02');
  std::memset(bytes.data() + convert::kLayout102.ParentLink, 0, 4);
  std::memset(bytes.data() + convert::kLayout103.ParentLink, 0, 4);
  return bytes;
}

hhggen::ShapeOptions Household(int version, std::int64_t records, std::int64_t trailing = 0) {
  hhggen::ShapeOptions o;
  o.Version = version;
  o.Records = records;
  o.Trailing = trailing;
  o.TheTexts = hhggen::Texts::Household;
  return o;
}

// The header line of a generated file, from the depths it was made from.
std::string HeaderOf(const hhggen::ShapeOptions& o, const std::string& version) {
  std::mt19937 rng(o.Seed);
  const std::vector<std::int32_t> depths = hhggen::DepthsOf(o, rng);
  return "F.HHG: " + version + ", " + std::to_string(o.Records + o.Trailing) + " records, " +
         std::to_string(std::count(depths.begin(), depths.end(), 0)) +
         " top-level, greatest depth " +
         std::to_string(*std::max_element(depths.begin(), depths.end())) + ", " +
         std::to_string(o.Trailing) + " after the tree";
}

hhggen::ShapeOptions WithFirstParent(hhggen::ShapeOptions o) {
  o.FirstParent = 2;
  return o;
}

struct VersionRuleCase {
  const char* Name;
  std::string Bytes;
  std::vector<std::string> Options;
  int ExitCode;
  std::string Header;  // the first line of the text form; empty when refused
  const char* Reason;  // the line on standard error after "hhgdump: F.HHG: "
};

void PrintTo(const VersionRuleCase& c, std::ostream* os) { *os << c.Name; }

class VersionRule : public Dump, public testing::WithParamInterface<VersionRuleCase> {};

TEST_P(VersionRule, ReadsTheVersionThatTakesInTheFile) {
  const VersionRuleCase& c = GetParam();
  Put("F.HHG", c.Bytes);
  std::vector<std::string> args = c.Options;
  args.push_back("F.HHG");
  const auto run = Run(args);
  EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Stderr;
  EXPECT_EQ(run.Stdout.substr(0, run.Stdout.find('\n') + 1),
            c.Header + (c.Header.empty() ? "" : "\n"));
  EXPECT_EQ(run.Stderr, *c.Reason ? "hhgdump: F.HHG: " + std::string(c.Reason) + "\n" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Files, VersionRule,
    testing::Values(
        // 47 v1.03 records are 57 of 94 bytes, 57 v1.01/1.02 records 47 of
        // 114: the other view's tree does not take in the whole file.
        VersionRuleCase{"V103Of47Records",
                        hhggen::GenerateBytes(Household(103, 47)),
                        {},
                        0,
                        HeaderOf(Household(103, 47), "v1.03"),
                        ""},
        VersionRuleCase{"V102Of57Records",
                        hhggen::GenerateBytes(Household(102, 57)),
                        {},
                        0,
                        HeaderOf(Household(102, 57), "v1.01/1.02"),
                        ""},
        VersionRuleCase{"V104Of57Records",
                        hhggen::GenerateBytes(Household(104, 57)),
                        {},
                        0,
                        HeaderOf(Household(104, 57), "v1.04"),
                        ""},
        VersionRuleCase{"TwoVersionsTakeItWholly",
                        AnnouncingEverywhere(5358),
                        {},
                        1,
                        "",
                        "it reads wholly as v1.01/1.02 and v1.03; name one with --as"},
        VersionRuleCase{"AsChoosesOneOfThem",
                        AnnouncingEverywhere(5358),
                        {"--as=1.02"},
                        0,
                        "F.HHG: v1.01/1.02, 57 records, 1 top-level, greatest depth 56, 0 after "
                        "the tree",
                        ""},
        VersionRuleCase{"AsChoosesTheOther",
                        AnnouncingEverywhere(5358),
                        {"--as=1.03"},
                        0,
                        "F.HHG: v1.03, 47 records, 1 top-level, greatest depth 46, 0 after the "
                        "tree",
                        ""},
        // Only one version's size fits: its tree is taken with what follows.
        VersionRuleCase{"OneVersionInPart",
                        hhggen::GenerateBytes(Household(104, 10, 3)),
                        {},
                        0,
                        HeaderOf(Household(104, 10, 3), "v1.04"),
                        ""},
        VersionRuleCase{"FirstRecordWithAParent",
                        hhggen::GenerateBytes(WithFirstParent(Household(103, 5))),
                        {},
                        1,
                        "",
                        "its first record has a parent as v1.03, and no other version's record "
                        "size fits it"},
        VersionRuleCase{"AsReadsAFirstRecordWithAParent",
                        hhggen::GenerateBytes(WithFirstParent(Household(103, 5))),
                        {"--as=1.03"},
                        0,
                        HeaderOf(Household(103, 5), "v1.03"),
                        ""},
        VersionRuleCase{
            "Empty", "", {}, 1, "", "it is empty, so no version can be told; name one with --as"},
        VersionRuleCase{"EmptyAs",
                        "",
                        {"--as=1.01"},
                        0,
                        "F.HHG: v1.01/1.02, 0 records, 0 top-level, greatest depth 0, 0 after "
                        "the tree",
                        ""},
        // Read as a version whose size does not divide the file's: the
        // whole records are shown, the rest is said.
        VersionRuleCase{"AsWithAPartOfARecordLeft",
                        hhggen::GenerateBytes(Household(102, 3)),
                        {"--as=1.04"},
                        1,
                        "F.HHG: v1.04, 2 records, 1 top-level, greatest depth 1, 0 after the tree",
                        "its last 34 bytes are not a whole 124-byte record and are not shown"}),
    [](const testing::TestParamInfo<VersionRuleCase>& param) {
      return std::string(param.param.Name);
    });

// Several versions that take in the file only in part are as ambiguous as
// several that take it wholly.
TEST_F(Dump, TwoVersionsThatTakeInAFileInPartAreRefused) {
  std::string bytes = AnnouncingEverywhere(5358);
  // The first record of each view announces nothing: its tree is itself.
  std::memset(bytes.data() + convert::kLayout102.NextLink, 0, 8);
  std::memset(bytes.data() + convert::kLayout103.NextLink, 0, 8);
  Put("F.HHG", bytes);
  const auto run = Run({"--json", "F.HHG"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Stderr,
            "hhgdump: F.HHG: it reads in part as v1.01/1.02 and v1.03 (no tree takes in every "
            "record); name one with --as\n");
}

// A length byte above its field's capacity: the text is cut at the
// capacity and the record is marked damaged.
TEST_F(Dump, ADamagedLengthByteGivesTheTextCutAtItsCapacity) {
  std::string bytes = hhggen::FileBytes(convert::kLayout102, {Record("LAMP", "", "", 9, 0, 0)});
  const auto text3 = convert::kLayout102.Text3;  // capacity 35
  bytes[text3.Offset] = static_cast<char>(200);
  for (int i = 1; i <= text3.Capacity; ++i)
    bytes[text3.Offset + i] = static_cast<char>('A' + i % 26);
  Put("lamp.hhg", bytes);
  const std::string cut = "BCDEFGHIJKLMNOPQRSTUVWXYZABCDEFGHIJ";
  auto run = Run({"lamp.hhg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stdout,
            "lamp.hhg: v1.01/1.02, 1 record, 1 top-level, greatest depth 0, 0 after the tree\n"
            "      1  LAMP |  | " +
                cut + " [damaged]\n");
  run = Run({"--json", "lamp.hhg"});
  EXPECT_EQ(run.Stdout,
            R"({"file":"lamp.hhg","version":"1.01/1.02","record":1,"parent":0,"depth":0,)"
            R"("text1":"LAMP","text2":"","text3":")" +
                cut +
                R"(","data":"09000000000000000000000000ab","marker":false,"in_tree":true,)"
                R"("damaged":true,"path":[]})"
                "\n");
}

// Control bytes, a backslash, quotes and commas and bytes above 127 in the
// texts (and a file name that is not UTF-8): escaped in the text form,
// valid UTF-8 in JSON and CSV.
TEST_F(Dump, HostileTextsAreEscapedOrValidUtf8) {
  const std::string name = "odd\xff\x1b.hhg";
  Put(name, hhggen::FileBytes(convert::kLayout103, {Record("\x1b[2J\x07RED\x7f", "a\\b\"c,d",
                                                           "\x82t\xc4\xff\r\n\x9b", 1, 0, 0)}));
  auto run = Run({name});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stdout,
            "odd\\xff\\x1b.hhg: v1.03, 1 record, 1 top-level, greatest depth 0, 0 after the tree\n"
            "      1  \\x1b[2J\\x07RED\\x7f | a\\\\b\"c,d | \u00e9t\u2500\u00a0\\x0d\\x0a\u00a2\n");
  run = Run({"--json", name});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(
      run.Stdout,
      "{\"file\":\"odd\ufffd\\u001b.hhg\",\"version\":\"1.03\",\"record\":1,\"parent\":0,"
      "\"depth\":0,\"text1\":\"\\u001b[2J\\u0007RED\x7f\",\"text2\":\"a\\\\b\\\"c,d\","
      "\"text3\":\"\u00e9t\u2500\u00a0\\r\\n\u00a2\",\"data\":\"01000000000000000000000000ab\","
      "\"marker\":false,\"in_tree\":true,\"damaged\":false,\"path\":[]}\n");
  EXPECT_EQ(convert::ValidUtf8(run.Stdout), run.Stdout);
  run = Run({"--csv", name});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(
      run.Stdout,
      "file,version,record,parent,depth,text1,text2,text3,data,marker,in_tree,damaged,path\r\n"
      "\"odd\ufffd\x1b.hhg\",1.03,1,0,0,\"\x1b[2J\x07RED\x7f\",\"a\\b\"\"c,d\","
      "\"\u00e9t\u2500\u00a0\r\n\u00a2\",01000000000000000000000000ab,false,true,false,\r\n");
  EXPECT_EQ(convert::ValidUtf8(run.Stdout), run.Stdout);
}

// A read-only file in a read-only directory is shown, and nothing about it
// changes.
TEST_F(Dump, AReadOnlyFileIsShownAndLeftAsItWas) {
  const std::string bytes = hhggen::FileBytes(convert::kLayout104, SmallHome());
  Put("ro/home.hhg", bytes);
  chmod((dir / "ro/home.hhg").c_str(), 0444);
  chmod((dir / "ro").c_str(), 0555);
  struct stat before {};
  ASSERT_EQ(stat((dir / "ro/home.hhg").c_str(), &before), 0);
  const auto run = Run({"--csv", "ro/home.hhg"});
  chmod((dir / "ro").c_str(), 0755);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(std::count(run.Stdout.begin(), run.Stdout.end(), '\n'), 7);
  struct stat after {};
  ASSERT_EQ(stat((dir / "ro/home.hhg").c_str(), &after), 0);
  EXPECT_TRUE(ReadHostFile(dir / "ro/home.hhg") == bytes);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

TEST_F(Dump, AFileThatCannotBeReadIsSaid) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  Put("locked.hhg", hhggen::FileBytes(convert::kLayout103, SmallHome()));
  chmod((dir / "locked.hhg").c_str(), 0);
  const auto run = Run({"locked.hhg"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Stderr, "hhgdump: locked.hhg: Permission denied\n");
}

struct UsageCase {
  const char* Name;
  std::vector<std::string> Args;
  const char* Problem;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.Name; }

class DumpUsage : public Dump, public testing::WithParamInterface<UsageCase> {};

TEST_P(DumpUsage, IsSaidInOneLineWithStatusTwo) {
  const auto run = Run(GetParam().Args);
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Stderr, "hhgdump: " + std::string(GetParam().Problem) + "; see 'hhgdump --help'\n");
}

INSTANTIATE_TEST_SUITE_P(
    Errors, DumpUsage,
    testing::Values(
        UsageCase{"NoFile", {"--json"}, "no FILE given"},
        UsageCase{"UnknownOption", {"--xml", "a.hhg"}, "unknown option '--xml'"},
        UsageCase{"UnknownVersion",
                  {"--as=1.05", "a.hhg"},
                  "unknown version '1.05' (1.01, 1.02, 1.03 or 1.04)"},
        UsageCase{"AsTakesTheNextArgument",
                  {"--as", "a.hhg"},
                  "unknown version 'a.hhg' (1.01, 1.02, 1.03 or 1.04)"},
        UsageCase{"AsWithoutVersion", {"a.hhg", "--as"}, "option '--as' needs a VERSION"},
        UsageCase{"ValueToAFlag", {"--json=yes", "a.hhg"}, "option '--json' takes no value"},
        UsageCase{"UnknownInABundle", {"--csv", "-xh", "a.hhg"}, "unknown option '-xh'"},
        UsageCase{
            "JsonAndCsv", {"--json", "--csv", "a.hhg"}, "--json and --csv exclude each other"},
        UsageCase{"EscapedOption", {"--\x1b[2J", "a.hhg"}, "unknown option '--\\x1b[2J'"}),
    [](const testing::TestParamInfo<UsageCase>& param) { return std::string(param.param.Name); });

TEST_F(Dump, HelpAndVersionAreShown) {
  auto run = Run({"--version"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout.rfind("hhgdump (hhgconvert) " HHG_VERSION "\n", 0), 0u) << run.Stdout;
  run = Run({"a.hhg", "--help"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(
      run.Stdout.rfind("Usage: hhgdump [--json | --csv] [--data] [--as=VERSION] [--] FILE...\n", 0),
      0u);
  for (const char* option : {"--json", "--csv", "--data", "--as=", "--help", "--version"}) {
    EXPECT_NE(run.Stdout.find(option), std::string::npos) << option;
  }
}

// The peak memory of the programs this test has run and waited for; -1
// under AddressSanitizer, whose shadow and quarantine dwarf the program's
// own memory.
long PeakChildKiB() {
#if defined(__SANITIZE_ADDRESS__)
  return -1;
#else
  rusage usage{};
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
#endif
}

// A million records, streamed: every record is shown, and the program's
// memory stays far below the file's size (94 MB) whatever the form.
TEST_F(Dump, AMillionRecordsAreStreamed) {
  // Written in this process, so that no other child counts in PeakChildKiB.
  ASSERT_TRUE(hhggen::WriteGenerated(dir / "big.hhg", Household(102, 1000000, 2)));
  auto run = Run({"--csv", "big.hhg"}, dir / "big.csv");
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  run = Run({"big.hhg"}, "/dev/null");
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  // Measured before this process holds the output: a child's peak counts
  // what it shared with this process before it started the program.
  EXPECT_LT(PeakChildKiB(), 32 * 1024);
  const std::string csv = ReadHostFile(dir / "big.csv");
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 1000003);
  EXPECT_EQ(csv.substr(csv.rfind('\n', csv.size() - 2) + 1),
            "big.hhg,1.01/1.02,1000002,,,TRAILING 1,,,41420f0000000000ffffffffa55a,false,false,"
            "false,\r\n");
}

// A million records one below the other: the reader keeps nothing per
// level, and the text form's lines stop growing with the depth.
TEST_F(Dump, AMillionDeepTreeIsStreamed) {
  hhggen::ShapeOptions o;
  o.Version = 104;
  o.TheShape = hhggen::Shape::Deep;
  o.Records = 1000000;
  ASSERT_TRUE(hhggen::WriteGenerated(dir / "deep.hhg", o));
  const auto run = Run({"deep.hhg"}, dir / "deep.txt");
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_LT(PeakChildKiB(), 32 * 1024);
  const std::string text = ReadHostFile(dir / "deep.txt");
  EXPECT_EQ(text.substr(0, text.find('\n') + 1),
            "deep.hhg: v1.04, 1000000 records, 1 top-level, greatest depth 999999, 0 after the "
            "tree\n");
  EXPECT_EQ(text.substr(text.rfind('\n', text.size() - 2) + 1),
            "1000000  " + std::string(60, ' ') +
                "(depth 999999) RECORD 999999 | D999999 | ITEM NUMBER 999999\n");
}

}  // namespace
