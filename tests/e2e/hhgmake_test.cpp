// hhgmake end to end: the real binary with no terminal attached, fed what
// the real hhgdump shows of files the generator and the converters write.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "convert/record_layout.h"
#include "tests/e2e/harness.h"
#include "tests/support/binary_path.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"
#include "tools/hhg_shapes.h"

namespace {

using testsupport::BinaryPath;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

// Fixture for tests that run the programs as child processes. Run is the way in for hhgmake,
// hhgdump and the converters alike, and Dumped and Made are built on it. A test usually writes
// files into dir, runs programs on them by bare name, then compares whole files and exact
// messages.
class Make : public testing::Test {
 protected:
  // gtest builds a new fixture for each test, so file names such as old.hhg can be used again in
  // another test without meeting. Each program run gets this directory as its working directory,
  // which is why arguments need no path.
  testsupport::TempDir dir;

  // Takes a program's name, its arguments, the bytes for its standard input and, if given, a file
  // for its standard output. Only the running itself is checked here. The exit status is left to
  // the caller, because many tests expect 1 or 2.
  testsupport::PipedRun Run(const std::string& program, std::vector<std::string> args,
                            const std::string& input = "", const std::string& outputFile = "") {
    testsupport::PipedRun run;
    run.Program = BinaryPath(program);
    run.Args = std::move(args);
    run.WorkDir = dir.Path;
    run.Input = input;
    run.OutputFile = outputFile;
    run.TimeoutMs = 120000;
    // An EXPECT and not an ASSERT, since gtest's fatal assertions return without a value and so
    // cannot stand in a function that returns one. After a failure the caller still gets the run,
    // with whatever it holds.
    EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
    return run;
  }

  // What hhgdump shows of the file, in the form (--json or --csv).
  std::string Dumped(const std::string& name, const std::string& form, const std::string& as = "") {
    std::vector<std::string> args = {form};
    if (!as.empty()) args.push_back("--as=" + as);
    args.push_back(name);
    const auto run = Run("hhgdump", args);
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    return run.Stdout;
  }

  // hhgmake's output for the input, through standard output.
  testsupport::PipedRun Made(const std::string& input, std::vector<std::string> args = {}) {
    return Run("hhgmake", std::move(args), input);
  }
};

// The options the generated files have in common: 300 records, with the version, shape and texts
// left to the caller. No trailing records are asked for here; OldFile adds those.
hhggen::ShapeOptions Shaped(int version, hhggen::Shape shape, hhggen::Texts texts) {
  hhggen::ShapeOptions o;
  o.Version = version;
  o.TheShape = shape;
  o.TheTexts = texts;
  o.Records = 300;
  o.MarkerEvery = 5;
  return o;
}

// A v1.01/1.02 file with arbitrary link values and records after its tree,
// as the old program may have left one: what the converters start from.
hhggen::ShapeOptions OldFile(hhggen::Shape shape, hhggen::Texts texts) {
  hhggen::ShapeOptions o = Shaped(102, shape, texts);
  o.PresentLink = 0;  // arbitrary non-zero values
  o.ChildParent = 0;
  // The AsGivesWhatTheConvertersWrite test expects this number in hhgmake's message about records
  // left out, so the two must change together.
  o.Trailing = 3;
  return o;
}

// Records whose texts hold every byte value, each text at its capacity.
std::string EveryByte(const convert::RecordLayout& layout) {
  std::vector<hhggen::RecordFields> records;
  // Shared by all texts of all records: the lambda captures it by reference, so each text goes on
  // with the byte after the last one of the text before. Starting again at each text would never
  // reach the high values.
  int next = 0;
  const auto text = [&next](int capacity) {
    std::string t;
    for (int i = 0; i < capacity; ++i) t += static_cast<char>(next++ % 256);
    return t;
  };
  // Looked at only between records, so the last record is filled whole even when next passes 255
  // in the middle of it. The modulo then wraps to 0 and the texts still have their full capacity.
  // The body runs at least once, which the call of back() below relies on.
  while (next < 256) {
    hhggen::RecordFields r;
    r.Text1 = text(layout.Text1.Capacity);
    r.Text2 = text(layout.Text2.Capacity);
    r.Text3 = text(layout.Text3.Capacity);
    // The data starts from the value next has after the three texts, so it differs from record to
    // record. It does not advance next; only text bytes count towards the 256 values. The cast
    // wraps sums above 255.
    for (std::size_t i = 0; i < r.Data.size(); ++i) r.Data[i] = static_cast<std::uint8_t>(next + i);
    // A link is zero for none and 2 for present, the form the expected files in this document use.
    // Each record points on to a next one, and the last has this taken back after the loop.
    r.Next = 2;
    records.push_back(r);
  }
  records.back().Next = 0;
  return hhggen::FileBytes(layout, records);
}

const hhggen::Shape kShapes[] = {hhggen::Shape::Flat, hhggen::Shape::Deep, hhggen::Shape::Wide,
                                 hhggen::Shape::Household, hhggen::Shape::Random};

// Every converter-written file comes back byte for byte from its dump,
// through JSON and through CSV, to a file and to standard output.
TEST_F(Make, ConverterWrittenFilesComeBackByteForByte) {
  std::vector<std::string> names;
  // Numbers the base names: five shapes by two kinds of text give f0 to f9, and each adds three
  // files to names.
  int n = 0;
  for (const hhggen::Shape shape : kShapes) {
    for (const hhggen::Texts texts : {hhggen::Texts::Full, hhggen::Texts::Household}) {
      const std::string base = "f" + std::to_string(n++);
      WriteHostFile(dir / (base + ".102"), hhggen::GenerateBytes(Shaped(102, shape, texts)));
      // The .old file is only the converters' input and is not put in names. It has three records
      // after its tree, and hhgmake reports such records on standard error, which the loop below
      // requires to be empty.
      WriteHostFile(dir / (base + ".old"), hhggen::GenerateBytes(OldFile(shape, texts)));
      // The steps form a chain: convert103 reads .old and convert104 reads what convert103 wrote.
      // ASSERT stops at the first failure, as the later steps would only fail for want of a file.
      ASSERT_EQ(Run("convert103", {"-q", "-o", base + ".103", base + ".old"}).ExitCode, 0);
      ASSERT_EQ(Run("convert104", {"-q", "-o", base + ".104", base + ".103"}).ExitCode, 0);
      for (const char* version : {".102", ".103", ".104"}) names.push_back(base + version);
    }
  }
  for (const convert::FileVersion& version : convert::kFileVersions) {
    // Pushed before the write, because the next line takes the file's name from names.back().
    names.push_back("bytes" + std::to_string(version.Number));
    WriteHostFile(dir / names.back(), EveryByte(version.Layout));
  }
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string bytes = ReadHostFile(dir / name);
    // No --as is given, so the version of the output has to come from the version each dumped
    // record names.
    auto run = Made(Dumped(name, "--json"));
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    // Compared inside EXPECT_TRUE so that a mismatch does not print two whole binary files, as
    // EXPECT_EQ would. The same form is used for the other file comparisons.
    EXPECT_TRUE(run.Stdout == bytes);
    EXPECT_EQ(run.Stderr, "");
    WriteHostFile(dir / "in.csv", Dumped(name, "--csv"));
    // The CSV round also takes the other way in and out: input by name and output by -o, so
    // standard output must stay empty. The names in.csv and out.hhg are used again for each file,
    // so from the second round on an existing out.hhg is replaced.
    run = Run("hhgmake", {"--csv", "-o", "out.hhg", "in.csv"});
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_EQ(run.Stdout, "");
    EXPECT_TRUE(ReadHostFile(dir / "out.hhg") == bytes);
  }
}

// --as writes what the converters write from the same records, the
// records after the tree in the input and left out of both.
TEST_F(Make, AsGivesWhatTheConvertersWrite) {
  for (const hhggen::Shape shape : kShapes) {
    SCOPED_TRACE(static_cast<int>(shape));
    WriteHostFile(dir / "old.hhg", hhggen::GenerateBytes(OldFile(shape, hhggen::Texts::Household)));
    ASSERT_EQ(Run("convert103", {"-q", "-o", "new.103", "old.hhg"}).ExitCode, 0);
    ASSERT_EQ(Run("convert104", {"-q", "-o", "new.104", "new.103"}).ExitCode, 0);
    const std::string json = Dumped("old.hhg", "--json");
    // Makes sure the dump really holds records outside the tree. Without them, the expected
    // message and the comparison with the converters would not test that such records are left
    // out.
    ASSERT_NE(json.find("\"in_tree\":false"), std::string::npos);
    auto run = Made(json, {"--as=1.03"});
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_TRUE(run.Stdout == ReadHostFile(dir / "new.103"));
    // The "-" stands for standard input, and 3 is the Trailing of OldFile. Leaving records out is
    // reported but is no failure: the status above is 0.
    EXPECT_EQ(run.Stderr, "hhgmake: -: 3 records after the tree left out\n");
    // The same option with its value as a separate argument, where the run above joined it with an
    // equals sign.
    run = Made(json, {"--as", "1.04"});
    EXPECT_TRUE(run.Stdout == ReadHostFile(dir / "new.104"));
  }
}

// A v1.04 file goes back to v1.01/1.02 when its texts fit: the file the
// converters started from. When one does not fit, nothing is written.
TEST_F(Make, ANewerFileGoesBackWhenItsTextsFit) {
  // Made with Shaped and not with OldFile: arbitrary links and trailing records do not survive the
  // conversion, so the way back could not give the same bytes.
  const std::string original =
      hhggen::GenerateBytes(Shaped(102, hhggen::Shape::Household, hhggen::Texts::Household));
  WriteHostFile(dir / "a.102", original);
  ASSERT_EQ(Run("convert103", {"-q", "-o", "a.103", "a.102"}).ExitCode, 0);
  ASSERT_EQ(Run("convert104", {"-q", "-o", "a.104", "a.103"}).ExitCode, 0);
  auto run = Run("hhgmake", {"--as=1.02", "-o", "back.hhg"}, Dumped("a.104", "--json"));
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_TRUE(ReadHostFile(dir / "back.hhg") == original);

  WriteHostFile(dir / "full.104",
                hhggen::GenerateBytes(Shaped(104, hhggen::Shape::Flat, hhggen::Texts::Full)));
  // Taken after full.104 is written and before hhgmake runs, so that the comparison at the end
  // catches an output file or any other file left behind.
  const auto before = NamesIn(dir.Path);
  run = Run("hhgmake", {"--as=1.01", "-o", "full.102"}, Dumped("full.104", "--json"));
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stderr, "hhgmake: -:1: text1 has 30 characters; v1.01/1.02 holds 20\n");
  EXPECT_EQ(NamesIn(dir.Path), before);
}

// One JSON line of a record, in hhgdump's form.
std::string Line(int record, int parent, const std::string& text1, const std::string& extra = "") {
  // The depth of 9 and the path "ignored" fit no tree here; they show that hhgmake builds the tree
  // from order and parent alone. The extra text goes in last, so a key given there is a second one
  // of that name and is the one that counts: extra of ,"data":"0102" makes a record refused for
  // short data although the full data stands before it. Parent 0 means none.
  return R"({"file":"x","version":"1.03","record":)" + std::to_string(record) + R"(,"parent":)" +
         std::to_string(parent) + R"(,"depth":9,"text1":")" + text1 +
         R"(","text2":"","text3":"","data":"0102030405060708090a0b0c0d0e","marker":false,)"
         R"("in_tree":true,"damaged":false,"path":["ignored"])" +
         extra + "}\n";
}

hhggen::RecordFields Fields(const std::string& text1, std::uint32_t parent, std::uint32_t next,
                            std::uint32_t child) {
  // The record expected for a Line with the same text1. The data bytes run from 1 to 14, the same
  // as the hex string 0102...0e in Line, so the two must be changed together.
  hhggen::RecordFields r;
  r.Text1 = text1;
  for (std::size_t i = 0; i < r.Data.size(); ++i) r.Data[i] = static_cast<std::uint8_t>(i + 1);
  r.Parent = parent;
  r.Next = next;
  r.Child = child;
  return r;
}

// A stream edited by hand: a record taken out, a text changed with letters
// of the code page (and the glyph of a control byte), a record added under
// one on the path; keys in any order, the derived ones ignored.
TEST_F(Make, AnEditedStreamGivesItsTree) {
  // Numbers serve only to name parents: 2 is missing and 5 comes after 7. Record 7 may hang under
  // 1 because the path at record 4 is 1, 3, 4, which still holds 1. Record 5 has a null parent, so
  // it stands at the top level like record 1.
  const std::string input = Line(1, 0, "KITCHEN") +
                            // record 2, a good of the kitchen, taken out
                            Line(3, 1, "CAF\u00c9 \u2500 \u263a") + Line(4, 3, "CUP") +
                            Line(7, 1, "NEW SHELF") +  // added: a second child of 1
                            R"({"parent":null,"record":5,"version":"1.03","text1":"GARAGE"})"
                            "\n";
  const auto run = Made(input);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  hhggen::RecordFields garage = Fields("GARAGE", 0, 0, 0);
  // The GARAGE line gives no data, so the expected bytes are zeros and not the 1 to 14 that Fields
  // puts in.
  garage.Data = {};
  // Links are written as 2 for present and 0 for none. KITCHEN has no parent, GARAGE next and CAFÉ
  // as child: 0, 2, 2. The CAFÉ record has all three, with NEW SHELF next and CUP as child: 2, 2,
  // 2. In code page 437, É is byte 90, the line U+2500 is C4 and the face U+263A is the glyph of
  // control byte 01, all in hex.
  const std::string expected = hhggen::FileBytes(
      convert::kLayout103, {Fields("KITCHEN", 0, 2, 2), Fields("CAF\x90 \xc4 \x01", 2, 2, 2),
                            Fields("CUP", 2, 0, 0), Fields("NEW SHELF", 2, 0, 0), garage});
  EXPECT_TRUE(run.Stdout == expected);
}

// One refused input. Options come before the output and input names on the command line. Reason
// starts with a line number and a colon when one line is at fault, and with a space when it
// concerns the whole input, as in " no record".
struct RefusalCase {
  const char* Name;
  std::string Input;
  std::vector<std::string> Options;
  const char* Reason;  // after "hhgmake: in:"
};

// gtest finds this by argument-dependent lookup and prints the case's name; without it a failure
// would show the struct's raw bytes.
void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.Name; }

// Joins the fixture with a parameter, so that TEST_P bodies can use dir and Run as well as
// GetParam.
class MakeRefusal : public Make, public testing::WithParamInterface<RefusalCase> {};

// Each refusal is one line, exit status 1, and leaves no output at all:
// neither the new file nor a changed old one, nor a byte on standard output.
TEST_P(MakeRefusal, LeavesNoOutput) {
  const RefusalCase& c = GetParam();
  WriteHostFile(dir / "in", c.Input);
  // Stands for an output file that exists already. It must keep these bytes in all three rounds,
  // also when it is the one named by -o.
  WriteHostFile(dir / "old.hhg", "old bytes");
  // The three places output can go: a file not there yet, one to be replaced, and standard output.
  for (const std::string output : {"new.hhg", "old.hhg", "-"}) {
    SCOPED_TRACE(output);
    // The names include in and old.hhg, so a new file of any name, a partly written one too, makes
    // the sets differ.
    const auto before = NamesIn(dir.Path);
    std::vector<std::string> args = c.Options;
    args.insert(args.end(), {"-o", output, "in"});
    const auto run = Run("hhgmake", args);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr, "hhgmake: in:" + std::string(c.Reason) + "\n");
    EXPECT_EQ(NamesIn(dir.Path), before);
    EXPECT_EQ(ReadHostFile(dir / "old.hhg"), "old bytes");
  }
}

const std::string kCsvHeader =
    "file,version,record,parent,depth,text1,text2,text3,data,marker,in_tree,damaged,path\r\n";

INSTANTIATE_TEST_SUITE_P(
    Inputs, MakeRefusal,
    testing::Values(
        RefusalCase{"TextTooLong",
                    Line(1, 0, "KITCHEN") + Line(2, 1, std::string(21, 'A')),
                    {"--as=1.02"},
                    "2: text1 has 21 characters; v1.01/1.02 holds 20"},
        RefusalCase{"OutsideTheCodePage",
                    Line(1, 0, "PRICE \u20ac"),
                    {},
                    "1: text1 holds U+20AC, which code page 437 lacks"},
        RefusalCase{"ParentNotOnThePath",
                    Line(1, 0, "A") + Line(2, 1, "B") + Line(3, 0, "C") + Line(4, 2, "D"),
                    {},
                    "4: record 4: its parent 2 is not on the path of the record before it (the "
                    "records it may hang under in pre-order)"},
        RefusalCase{"ParentLater",
                    Line(1, 2, "A") + Line(2, 0, "B"),
                    {},
                    "1: record 1: its parent 2 is not on the path of the record before it (the "
                    "records it may hang under in pre-order)"},
        RefusalCase{"NumberTwice",
                    Line(1, 0, "A") + Line(2, 1, "B") + Line(1, 0, "C"),
                    {},
                    "3: record 1 is given twice"},
        RefusalCase{"MarkerWithAChild",
                    Line(1, 0, "A") + Line(2, 1, "B", R"(,"marker":true)") + Line(3, 2, "C"),
                    {},
                    "2: record 2 carries the child marker, but record 3 (line 3) is its child"},
        RefusalCase{"DataNotHex",
                    Line(1, 0, "A", R"(,"data":"0102030405060708090a0b0c0dzz")"),
                    {},
                    "1: data is not 14 bytes in hex (28 hex digits)"},
        RefusalCase{"DataShort",
                    Line(1, 0, "A", R"(,"data":"0102")"),
                    {},
                    "1: data is not 14 bytes in hex (28 hex digits)"},
        RefusalCase{"NotJson",
                    Line(1, 0, "A") + "{\"record\":2,\n",
                    {},
                    "2: not one JSON object (a syntax error at column 13)"},
        RefusalCase{"TwoObjectsOnALine",
                    "{\"record\":1} {\"record\":2}\n",
                    {"--as=1.03"},
                    "1: not one JSON object (a syntax error at column 14)"},
        RefusalCase{"AnArray", "[1]\n", {"--as=1.03"}, "1: not a JSON object"},
        RefusalCase{"WrongType", Line(1, 0, "A", R"(,"text2":7)"), {}, "1: text2 is not a string"},
        RefusalCase{"NumberAsText",
                    R"({"record":"1","version":"1.03"})"
                    "\n",
                    {},
                    "1: record is not a record number (1 to 2147483647)"},
        RefusalCase{"NoNumber",
                    R"({"version":"1.03"})"
                    "\n",
                    {},
                    "1: no record number"},
        RefusalCase{"NoRecord", "", {"--as=1.03"}, " no record"},
        RefusalCase{"OnlyAfterTheTree",
                    Line(1, 0, "A", R"(,"in_tree":false)"),
                    {},
                    " no record in the tree (1 after it)"},
        RefusalCase{"CsvNoHeader", "", {"--csv"}, " no header row"},
        RefusalCase{"CsvUnendedQuote",
                    kCsvHeader + "x,1.03,1,0,0,\"A,,,,false,true,false,\r\n",
                    {"--csv"},
                    "2: a quoted field does not end"},
        RefusalCase{"CsvStrayQuote",
                    kCsvHeader + "x,1.03,1,0,0,A\"B,,,,false,true,false,\r\n",
                    {"--csv"},
                    "2: a quote inside a field that is not quoted (column 6)"},
        RefusalCase{"CsvFieldCount",
                    kCsvHeader + "x,1.03,1,0\r\n",
                    {"--csv"},
                    "2: the row has 4 fields, the header 13"},
        RefusalCase{"CsvNotUtf8",
                    kCsvHeader + "x,1.03,1,0,0,\xff,,,,false,true,false,\r\n",
                    {"--csv"},
                    "2: text1 is not valid UTF-8"},
        RefusalCase{"CsvBadFlag",
                    kCsvHeader + "x,1.03,1,0,0,A,,,,yes,true,false,\r\n",
                    {"--csv"},
                    "2: marker is not true or false"},
        // A quoted field spans lines: the row's line is the one it starts on.
        RefusalCase{"CsvLineOfARow",
                    kCsvHeader + "x,1.03,1,0,0,\"A\r\nB\",,,,false,true,false,\r\n" +
                        "x,1.03,1,0,0,A,,,,false,true,false,\r\n",
                    {"--csv"},
                    "4: record 1 is given twice"}),
    [](const testing::TestParamInfo<RefusalCase>& param) { return std::string(param.param.Name); });

// One wrong use of the command. Args is the whole command line after the program's name and Input
// goes to standard input. Problem is the part of the message between "hhgmake: " and the pointer
// to the help.
struct UsageCase {
  const char* Name;
  std::string Input;
  std::vector<std::string> Args;
  const char* Problem;
};

void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.Name; }

class MakeUsage : public Make, public testing::WithParamInterface<UsageCase> {};

TEST_P(MakeUsage, IsSaidInOneLineWithStatusTwo) {
  const auto run = Made(GetParam().Input, GetParam().Args);
  // Status 2 is for wrong use, which a different command line can mend; refused input gives 1, as
  // MakeRefusal checks.
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Stderr, "hhgmake: " + std::string(GetParam().Problem) + "; see 'hhgmake --help'\n");
}

// The first two cases come to light only when records are read, so their messages carry a place
// such as "-:2:"; the others concern the arguments. Abbreviated long options are reported under
// their full name: --he as --help, --outp as --output. An option letter that is a control byte is
// shown as an escape, so the raw byte does not reach the user's terminal.
INSTANTIATE_TEST_SUITE_P(
    Errors, MakeUsage,
    testing::Values(
        UsageCase{"TwoVersions",
                  Line(1, 0, "A") + R"({"version":"1.04","record":2})"
                                    "\n",
                  {},
                  "-:2: the record names version 1.04, the records before it 1.03; choose one "
                  "with --as"},
        UsageCase{"NoVersion",
                  R"({"record":1})"
                  "\n",
                  {},
                  "-:1: the record names no version; choose one with --as"},
        UsageCase{
            "UnknownVersion", "", {"--as=2.0"}, "unknown version '2.0' (1.01, 1.02, 1.03 or 1.04)"},
        UsageCase{"TwoFiles", "", {"a", "b"}, "only one FILE may be given"},
        UsageCase{"OutputWithoutFile", "", {"-o"}, "option '-o' needs a FILE"},
        UsageCase{"ValueToAFlag", "", {"--csv=yes"}, "option '--csv' takes no value"},
        UsageCase{"ValueToAnAbbreviation", "", {"--he=x"}, "option '--help' takes no value"},
        UsageCase{
            "OutputWithoutFileAtTheEnd", "", {"in", "--outp"}, "option '--output' needs a FILE"},
        UsageCase{"UnknownOption", "", {"--json"}, "unknown option '--json'"},
        UsageCase{"EscapedOption", "", {"-\x1b"}, "unknown option '-\\x1b'"}),
    [](const testing::TestParamInfo<UsageCase>& param) { return std::string(param.param.Name); });

// -o makes a new file as a shell's redirection does (0666 under the
// umask), replaces an existing one keeping its mode, and takes its options
// in every getopt form; the input is left as it was.
TEST_F(Make, OutputFilesAreMadeOrReplaced) {
  const std::string input = Line(1, 0, "HALL");
  const std::string bytes = hhggen::FileBytes(convert::kLayout103, {Fields("HALL", 0, 0, 0)});
  WriteHostFile(dir / "in.jsonl", input);
  // A child process inherits the umask, so it is set here for the run and put back at once, as it
  // belongs to the whole test process. A mode of 0666 under 027 gives the 0640 expected below.
  const mode_t saved = umask(027);
  // The option comes after the file name and is abbreviated, both of which getopt_long accepts.
  // The next run uses the full name with an equals sign, and "--" to end the options.
  auto run = Run("hhgmake", {"in.jsonl", "--outp", "new.hhg"});
  umask(saved);
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_TRUE(ReadHostFile(dir / "new.hhg") == bytes);
  struct stat st {};
  ASSERT_EQ(stat((dir / "new.hhg").c_str(), &st), 0);
  // The mask keeps the permission bits and drops the file type, which st_mode holds as well.
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  WriteHostFile(dir / "old.hhg", "old");
  // An unusual mode, with read for others but not for the group, so that a newly made file would
  // hardly have it by chance.
  ASSERT_EQ(chmod((dir / "old.hhg").c_str(), 0604), 0);
  run = Run("hhgmake", {"--output=old.hhg", "--", "in.jsonl"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_TRUE(ReadHostFile(dir / "old.hhg") == bytes);
  ASSERT_EQ(stat((dir / "old.hhg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_EQ(ReadHostFile(dir / "in.jsonl"), input);

  // On Linux /dev/full opens normally and fails each write with ENOSPC, so the error shows only
  // when the output is written out. The program must notice it and not end with 0.
  run = Run("hhgmake", {"in.jsonl"}, "", "/dev/full");
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stderr, "hhgmake: write error: No space left on device\n");

  // Replacing the input would destroy the only copy of the records, so the same file as input and
  // output is refused and must still hold its text afterwards.
  run = Run("hhgmake", {"-o", "in.jsonl", "in.jsonl"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stderr, "hhgmake: in.jsonl: cannot write the file there: it is the input\n");
  EXPECT_EQ(ReadHostFile(dir / "in.jsonl"), input);
}

// The file's bytes never go to a terminal: without -o, or with -o -, a
// standard output that is one is refused before anything is read.
TEST_F(Make, ATerminalAsStandardOutputIsRefused) {
  WriteHostFile(dir / "in.jsonl", Line(1, 0, "HALL"));
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"in.jsonl"}, std::vector<std::string>{"-o", "-", "in.jsonl"}}) {
    SCOPED_TRACE(args.size());
    e2e::Options options;
    options.Program = BinaryPath("hhgmake");
    options.Args = args;
    options.WorkDir = dir.Path;
    // Standard input is not a terminal here, so the refusal can only be about standard output.
    options.StdinTerminal = false;
    e2e::Session session;
    ASSERT_TRUE(e2e::Start(session, options)) << session.Stderr;
    ASSERT_TRUE(e2e::WaitExit(session));
    EXPECT_EQ(session.ExitCode, 1);
    EXPECT_EQ(session.Output, "");
    EXPECT_EQ(session.Stderr,
              "hhgmake: will not write a household goods file to a terminal; name one with -o\n");
  }
  // Neither round may leave a file behind; only the input remains.
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"in.jsonl"}));
}

// The peak memory of the programs this test has run and waited for; -1
// under AddressSanitizer.
long PeakChildKiB() {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's own bookkeeping swells memory use, so the measure would say nothing about the
  // program. A value of -1 lets a check for an upper bound pass.
  return -1;
#else
  rusage usage{};
  // For RUSAGE_CHILDREN, ru_maxrss is the size of the largest child waited for, not a sum, and
  // Linux gives it in KiB. It covers the whole life of the test process, so programs run by
  // earlier tests in the same process count too.
  getrusage(RUSAGE_CHILDREN, &usage);
  return usage.ru_maxrss;
#endif
}

// A million records to a file: memory stays far below the file's size,
// and the file comes back whole.
TEST_F(Make, AMillionRecordsGoToAFileInLittleMemory) {
  hhggen::ShapeOptions o;
  o.Version = 104;
  o.Records = 1000000;
  o.TheTexts = hhggen::Texts::Household;
  ASSERT_TRUE(hhggen::WriteGenerated(dir / "big.hhg", o));
  // The dump goes straight to a file, so the test does not hold a million lines of JSON as a
  // string, and hhgmake then reads it by name.
  ASSERT_EQ(Run("hhgdump", {"--json", "big.hhg"}, "", dir / "big.jsonl").ExitCode, 0);
  const auto run = Run("hhgmake", {"-o", "copy.hhg", "big.jsonl"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  // The bound is 32 MiB, and it holds for the hhgdump run above as well as for hhgmake, since both
  // are children of this process.
  EXPECT_LT(PeakChildKiB(), 32 * 1024);
  EXPECT_TRUE(ReadHostFile(dir / "copy.hhg") == ReadHostFile(dir / "big.hhg"));
}

TEST_F(Make, HelpAndVersionAreShown) {
  auto run = Run("hhgmake", {"--version"});
  EXPECT_EQ(run.ExitCode, 0);
  // Calling rfind with position 0 can match only at the start, so it gives 0 exactly when the
  // output begins with this text; what follows is left open. HHG_VERSION is a string literal
  // joined in by the preprocessor.
  EXPECT_EQ(run.Stdout.rfind("hhgmake (hhgconvert) " HHG_VERSION "\n", 0), 0u) << run.Stdout;
  run = Run("hhgmake", {"--he"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout.rfind("Usage: hhgmake [--as=VERSION] [--csv] [-o FILE] [--] [FILE]\n", 0),
            0u);
}

}  // namespace
