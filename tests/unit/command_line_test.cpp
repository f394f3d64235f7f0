/*
 * Runs tables of argument lists through the command-line parser and compares what comes back, then
 * checks the usage text. Both tables put a program name in front and a null pointer behind, the
 * shape main receives. The first table gives one test per row and covers the choice of form, the
 * file names and the wording of usage errors. The second is looped over inside one test and covers
 * the options of converting runs. The usage tests take their text from one shared program
 * description and look at its contents and its line lengths.
 */
#include "program/command_line.h"
#include "tests/support/pairs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using program::CommandForm;

struct ParseCase {
  const char* Name;
  // The pointers are to string literals, so they outlive every copy made of the case.
  std::vector<const char*> Args;  // after the program's name
  CommandForm Form;
  // Empty for help, version and usage errors even when the arguments name files: "a.hhg --help
  // b.hhg" expects none.
  std::vector<std::string> Files;
  // Compared as a whole, and empty in every row that is not a usage error.
  std::string Problem;
};

// googletest finds this by its name and signature and shows the case by it; without it a failure
// would print the struct's raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.Name; }

class ParseCommandLine : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseCommandLine, GivesTheFormAndTheFiles) {
  const ParseCase& c = GetParam();
  std::vector<const char*> argv{"convert103"};
  argv.insert(argv.end(), c.Args.begin(), c.Args.end());
  // The null stands at argv[argc], so the count passed on is one less than the vector's size:
  // "-qh" gives three entries and an argc of 2. In the rows where "--output" or "-qo" comes last,
  // this null is what follows it.
  argv.push_back(nullptr);
  const program::CommandLine command = program::ParseCommandLine(int(argv.size() - 1), argv.data());
  // The forms are compared as ints so that a failure prints readable numbers.
  EXPECT_EQ(int(command.Form), int(c.Form));
  EXPECT_EQ(command.Files, c.Files);
  EXPECT_EQ(command.Problem, c.Problem);
}

// Row names become part of the test names, so each must be unique and free of spaces and
// punctuation. Messages quote an unknown option as typed, value included ('--frob=1'), but a known
// one by its full name: "--no=1" is reported as '--no-backup'. In "-q\x1b[2J" the q is accepted
// and the escape byte is the unknown letter; the message must spell that byte as the four
// characters \x1b both times, so that no raw control byte reaches the terminal.
INSTANTIATE_TEST_SUITE_P(
    Table, ParseCommandLine,
    ::testing::Values(
        ParseCase{"NoArguments", {}, CommandForm::FullScreen, {}, ""},
        ParseCase{"DoubleDashAlone", {"--"}, CommandForm::FullScreen, {}, ""},
        ParseCase{"Help", {"--help"}, CommandForm::Help, {}, ""},
        ParseCase{"ShortHelp", {"-h"}, CommandForm::Help, {}, ""},
        ParseCase{"HelpAmongFiles", {"a.hhg", "--help", "b.hhg"}, CommandForm::Help, {}, ""},
        ParseCase{"Version", {"--version"}, CommandForm::Version, {}, ""},
        // the first of --help, --version or an unknown option decides
        ParseCase{"HelpBeforeVersion", {"--help", "--version"}, CommandForm::Help, {}, ""},
        ParseCase{"VersionBeforeHelp", {"--version", "-h"}, CommandForm::Version, {}, ""},
        ParseCase{"HelpBeforeUnknown", {"--help", "--frob"}, CommandForm::Help, {}, ""},
        ParseCase{"UnknownBeforeHelp",
                  {"--frob", "--help"},
                  CommandForm::UsageError,
                  {},
                  "unknown option '--frob'"},
        ParseCase{"UnknownShort", {"-x"}, CommandForm::UsageError, {}, "unknown option '-x'"},
        ParseCase{"UnknownAfterFiles",
                  {"a.hhg", "-x.HHG"},
                  CommandForm::UsageError,
                  {},
                  "unknown option '-x.HHG'"},
        // long options by any unique abbreviation, short ones bundled
        ParseCase{"Abbreviated", {"--ver"}, CommandForm::Version, {}, ""},
        ParseCase{"AbbreviatedCheck", {"--chec", "a.hhg"}, CommandForm::CheckFiles, {"a.hhg"}, ""},
        ParseCase{"Bundled", {"-qh"}, CommandForm::Help, {}, ""},
        ParseCase{"UnknownInABundle",
                  {"-qx"},
                  CommandForm::UsageError,
                  {},
                  "unknown option '-x' in '-qx'"},
        ParseCase{"UnknownEscapedInABundle",
                  {"-q\x1b[2J"},
                  CommandForm::UsageError,
                  {},
                  "unknown option '-\\x1b' in '-q\\x1b[2J'"},
        ParseCase{"UnknownLongWithValue",
                  {"--frob=1"},
                  CommandForm::UsageError,
                  {},
                  "unknown option '--frob=1'"},
        // a value given to an option that takes none, by its whole name
        ParseCase{"WithValue",
                  {"--help=all"},
                  CommandForm::UsageError,
                  {},
                  "option '--help' takes no value"},
        ParseCase{"AbbreviatedWithValue",
                  {"a.hhg", "--no=1"},
                  CommandForm::UsageError,
                  {},
                  "option '--no-backup' takes no value"},
        ParseCase{"CheckWithValue",
                  {"--check=yes", "a.hhg"},
                  CommandForm::UsageError,
                  {},
                  "option '--check' takes no value"},
        ParseCase{"OutputWithoutItsFile",
                  {"a.hhg", "--output"},
                  CommandForm::UsageError,
                  {},
                  "option '--output' needs a FILE"},
        ParseCase{"BundledOutputWithoutItsFile",
                  {"a.hhg", "-qo"},
                  CommandForm::UsageError,
                  {},
                  "option '-o' needs a FILE"},
        ParseCase{"EmptyOutput",
                  {"-o", "", "a.hhg"},
                  CommandForm::UsageError,
                  {},
                  "option '-o' needs a FILE"},
        ParseCase{"Files",
                  {"HOME.HHG", "data/garage file.hhg"},
                  CommandForm::ConvertFiles,
                  {"HOME.HHG", "data/garage file.hhg"},
                  ""},
        // a lone "-" and an empty argument are names, not options
        ParseCase{"DashAndEmpty", {"-", ""}, CommandForm::ConvertFiles, {"-", ""}, ""},
        ParseCase{"Check",
                  {"--check", "a.hhg", "b.hhg"},
                  CommandForm::CheckFiles,
                  {"a.hhg", "b.hhg"},
                  ""},
        ParseCase{"CheckAfterFiles", {"a.hhg", "--check"}, CommandForm::CheckFiles, {"a.hhg"}, ""},
        ParseCase{"CheckWithoutFiles",
                  {"--check"},
                  CommandForm::UsageError,
                  {},
                  "--check needs at least one FILE"},
        ParseCase{"CheckWithOnlyDoubleDash",
                  {"--check", "--"},
                  CommandForm::UsageError,
                  {},
                  "--check needs at least one FILE"},
        // "--" ends the options: what follows is a file whatever it looks like
        ParseCase{"DoubleDashThenOptionNames",
                  {"--", "--help", "-x.HHG", "--"},
                  CommandForm::ConvertFiles,
                  {"--help", "-x.HHG", "--"},
                  ""},
        ParseCase{"CheckThenDoubleDash",
                  {"--check", "--", "--version"},
                  CommandForm::CheckFiles,
                  {"--version"},
                  ""},
        ParseCase{"OptionAfterDoubleDashIsAFile",
                  {"a.hhg", "--", "--check"},
                  CommandForm::ConvertFiles,
                  {"a.hhg", "--check"},
                  ""}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.Name); });

// The options of a run over FILEs, in every form they take.
struct OptionCase {
  std::vector<const char*> Args;
  std::vector<std::string> Files;
  // Empty means that no output was named; the two cannot be confused, since an empty name after -o
  // is a usage error in the table above.
  std::string Output;
  bool NoBackup;
  bool Quiet;
};

// In "-qonew.hhg" the q sets Quiet and the o takes the rest of the bundle, "new.hhg", as its file.
// In "-o -q a.hhg" the "-q" is consumed as the output name, so Quiet stays false. In "- -q -- -q"
// the first "-q" is the option and the second, after "--", is a file.
TEST(ParseCommandLine, TakesTheRunOptions) {
  const OptionCase cases[] = {
      {{"-o", "new.hhg", "old.hhg"}, {"old.hhg"}, "new.hhg", false, false},
      {{"old.hhg", "-onew.hhg"}, {"old.hhg"}, "new.hhg", false, false},
      {{"--output=new.hhg", "old.hhg"}, {"old.hhg"}, "new.hhg", false, false},
      {{"--output", "-", "-"}, {"-"}, "-", false, false},
      {{"-o", "--", "a.hhg"}, {"a.hhg"}, "--", false, false},  // the option's FILE, whatever it is
      {{"-o", "-q", "a.hhg"}, {"a.hhg"}, "-q", false, false},
      {{"--outp=new.hhg", "old.hhg"}, {"old.hhg"}, "new.hhg", false, false},
      {{"--ou", "new.hhg", "old.hhg"}, {"old.hhg"}, "new.hhg", false, false},
      {{"-qo", "new.hhg", "old.hhg"}, {"old.hhg"}, "new.hhg", false, true},
      {{"-qonew.hhg", "old.hhg"}, {"old.hhg"}, "new.hhg", false, true},
      {{"old.hhg", "--no", "--qui"}, {"old.hhg"}, "", true, true},
      {{"-", "-q", "--", "-q"}, {"-", "-q"}, "", false, true},
      {{"--no-backup", "a.hhg", "-q"}, {"a.hhg"}, "", true, true},
      {{"--quiet", "a.hhg"}, {"a.hhg"}, "", false, true},
  };
  // The checks in the loop do not stop the test, so one failing row leaves the later rows still
  // checked.
  for (const OptionCase& c : cases) {
    std::vector<const char*> argv{"convert103"};
    argv.insert(argv.end(), c.Args.begin(), c.Args.end());
    argv.push_back(nullptr);
    const program::CommandLine command =
        program::ParseCommandLine(int(argv.size() - 1), argv.data());
    // A row wrongly refused shows the parser's own complaint here, which explains the mismatches
    // that follow it.
    EXPECT_EQ(int(command.Form), int(CommandForm::ConvertFiles)) << command.Problem;
    EXPECT_EQ(command.Files, c.Files);
    EXPECT_EQ(command.Options.Output, c.Output);
    EXPECT_EQ(command.Options.NoBackup, c.NoBackup);
    EXPECT_EQ(command.Options.Quiet, c.Quiet);
  }
}

// A different program from the convert103 used in the parser tests, so a name or version fixed in
// the usage text would show up.
const program::ProgramAbout kAbout = {"convert104", &testsupport::kPair104};

TEST(UsageText, NamesTheProgramItsVersionsAndEveryForm) {
  const std::string usage = program::UsageText(kAbout);
  // Each part must occur somewhere in the text, in no particular order. The parts that contain a
  // line end also pin where the line breaks, as between "(114-byte records)" and "to v1.04".
  for (const char* part :
       {"Usage: convert104\n", "convert104 [--no-backup] [-q] [--] FILE...", "convert104 -o OUTPUT",
        "convert104 --check [--] FILE...",
        "from v1.03 (114-byte records)\nto v1.04 (124-byte records).", "--help", "--version",
        "NAME.$HG in the working directory", "house.$HG", ".$H1 to .$H9", "man convert104",
        "--output=OUTPUT", "--no-backup", "--quiet", "mv 'house.$HG' house.hhg"}) {
    EXPECT_NE(usage.find(part), std::string::npos) << part << " missing from:\n" << usage;
  }
}

TEST(UsageText, FitsAnEightyColumnTerminal) {
  const std::string usage = program::UsageText(kAbout);
  std::size_t start = 0;
  // The position of the line end minus the line's start is the length without the line end; the
  // limit of 79 leaves the last of the 80 columns free. For "ab\ncd\n" the line ends are at 2 and
  // 5, both lengths are 2, and start finishes at 6.
  for (std::size_t end; (end = usage.find('\n', start)) != std::string::npos; start = end + 1) {
    EXPECT_LE(end - start, 79u) << usage.substr(start, end - start);
  }
  // The loop measures only lines that have a line end, so a last line without one would go
  // unmeasured. For "ab\ncd" start would stop at 3 while the size is 5, and this comparison would
  // fail.
  EXPECT_EQ(start, usage.size()) << "the text ends with a line end";
}

}  // namespace
