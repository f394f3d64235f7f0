// The programs' options end to end: the real binaries with no terminal
// attached (standard input, output and error are pipes), as a script runs
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/binary_path.h"
#include "tests/support/goods_records.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::HouseholdFile;

// Runs the built binaries as child processes and compares their exit code, standard output and
// standard error with the expected texts. The Options tests run once for each name in kPrograms,
// and a single plain test compares hhgdump with convert103. Most tests go through OutcomeOf; those
// that need a working directory, input or an output file fill in a PipedRun themselves. Success is
// exit code 0, a usage error 2, and help that cannot be written 1.
const char* const kPrograms[] = {"convert103", "convert104"};

// A failed run is recorded with EXPECT, which does not stop the test, so the caller still gets the
// result and goes on to check it.
testsupport::PipedRun OutcomeOf(const std::string& program, std::vector<std::string> args) {
  testsupport::PipedRun run;
  run.Program = testsupport::BinaryPath(program);
  run.Args = std::move(args);
  EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
  return run;
}

// Counts newline characters, so a last line without one is not counted.
long LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class Options : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Name() const { return GetParam(); }
};

TEST_P(Options, HelpPrintsTheUsageOnStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    const testsupport::PipedRun run = OutcomeOf(Name(), {option});
    EXPECT_EQ(run.ExitCode, 0) << option;
    // With a start position of 0, rfind can match only at the very beginning, so a result of 0
    // means "starts with".
    EXPECT_EQ(run.Stdout.rfind("Usage: " + Name() + "\n", 0), 0u) << run.Stdout;
    EXPECT_NE(run.Stdout.find(Name() + " --check [--] FILE..."), std::string::npos);
    EXPECT_NE(run.Stdout.find("man " + Name()), std::string::npos);
    EXPECT_EQ(run.Stderr, "") << option;
  }
}

TEST_P(Options, VersionIsTheProjectVersion) {
  const testsupport::PipedRun run = OutcomeOf(Name(), {"--version"});
  EXPECT_EQ(run.ExitCode, 0);
  // HHG_VERSION has to be a string literal: it is joined to its neighbours at compile time. Text
  // after "License: MIT" is not checked.
  EXPECT_EQ(run.Stdout.rfind(Name() + " (hhgconvert) " HHG_VERSION "\n"
                                      "Copyright (c) 2026 the hhgconvert developers\n"
                                      "License: MIT",
                             0),
            0u)
      << run.Stdout;
  EXPECT_EQ(run.Stderr, "");
}

TEST_P(Options, AnUnknownOptionIsOneLineOnStandardErrorAndExitTwo) {
  for (const char* option : {"--frobnicate", "-x", "--frob=1"}) {
    // The option follows a file name and comes before --help, so this also checks that the error
    // wins over a later request for help.
    const testsupport::PipedRun run = OutcomeOf(Name(), {"HOME.HHG", option, "--help"});
    EXPECT_EQ(run.ExitCode, 2) << option;
    EXPECT_EQ(run.Stdout, "") << option;
    EXPECT_EQ(LineCount(run.Stderr), 1) << run.Stderr;
    EXPECT_NE(run.Stderr.find(std::string("'") + option + "'"), std::string::npos) << run.Stderr;
    EXPECT_NE(run.Stderr.find(Name() + " --help"), std::string::npos) << run.Stderr;
  }
}

// Each usage error is one line naming the problem and pointing to --help.
TEST_P(Options, UsageErrorsAreOneLineAndExitTwo) {
  // An abbreviation is reported by its full name, so --vers=1 names '--version'. In a bundle, a
  // missing value names only the letter, while an unknown letter is shown with its bundle.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--check"}, "--check needs at least one FILE"},
      {{"-o", "out.hhg", "a.hhg", "b.hhg"}, "-o needs exactly one input FILE"},
      {{"-o", "out.hhg"}, "-o needs exactly one input FILE"},
      {{"--check", "-o", "out.hhg", "a.hhg"}, "-o cannot be used with --check"},
      {{"a.hhg", "-o"}, "option '-o' needs a FILE"},
      {{"--output=", "a.hhg"}, "option '-o' needs a FILE"},
      {{"a.hhg", "--output"}, "option '--output' needs a FILE"},
      {{"a.hhg", "-qo"}, "option '-o' needs a FILE"},
      {{"--help=x"}, "option '--help' takes no value"},
      {{"--vers=1"}, "option '--version' takes no value"},
      {{"--chec=1", "a.hhg"}, "option '--check' takes no value"},
      {{"-qx", "a.hhg"}, "unknown option '-x' in '-qx'"},
  };
  for (const auto& [args, problem] : cases) {
    const testsupport::PipedRun run = OutcomeOf(Name(), args);
    EXPECT_EQ(run.ExitCode, 2) << problem;
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr, Name() + ": " + problem + "; see '" + Name() + " --help'\n");
  }
}

// Each form getopt_long takes, run for real: abbreviations, bundles, a
// value as the next argument, "--" and a lone "-".
TEST_P(Options, EachFormOfTheOptionsRuns) {
  struct Case {
    std::vector<std::string> Args;
    std::string Stdout;  // what it says; @ stands for the versions
    // Null when the run should make no file; the comparison with the target is then skipped.
    const char* Made;    // the file the converted records go to
  };
  const Case cases[] = {
      {{"--chec", "a.hhg"}, "a.hhg: would convert (@, 3 records)\n", nullptr},
      {{"--outp=new.hhg", "a.hhg"}, "a.hhg: converted, written to new.hhg\n", "new.hhg"},
      {{"--output", "new.hhg", "a.hhg"}, "a.hhg: converted, written to new.hhg\n", "new.hhg"},
      {{"-qo", "new.hhg", "a.hhg"}, "", "new.hhg"},
      {{"-qonew.hhg", "a.hhg"}, "", "new.hhg"},
      {{"a.hhg", "--no", "--q"}, "", "a.hhg"},
      {{"-o", "new.hhg", "--", "-"}, "-: converted, written to new.hhg\n", "new.hhg"},
      {{"--", "-q"}, "-q: converted, backup -q.$HG\n", "-q"},
  };
  // Each program has its own step: convert103 takes 102 to 103, convert104 takes 103 to 104.
  const bool first = Name() == "convert103";
  const std::string source = HouseholdFile(first ? 102 : 103, 3);
  const std::string target = HouseholdFile(first ? 103 : 104, 3);
  const std::string versions = first ? "v1.01/1.02" : "v1.03";
  for (const Case& c : cases) {
    // A new directory for each case, because some cases convert a.hhg or -q in place and the next
    // one needs the source again.
    testsupport::TempDir dir;
    testsupport::WriteHostFile(dir / "a.hhg", source);
    testsupport::WriteHostFile(dir / "-q", source);
    testsupport::PipedRun run;
    run.Program = testsupport::BinaryPath(Name());
    run.Args = c.Args;
    run.WorkDir = dir.Path;
    // Given to every case, though it is there for the lone "-", whose records come from standard
    // input.
    run.Input = source;
    ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
    EXPECT_EQ(run.ExitCode, 0) << c.Args.front() << run.Stderr;
    std::string expected = c.Stdout;
    if (const auto at = expected.find('@'); at != std::string::npos) {
      expected.replace(at, 1, versions);
    }
    const std::string converted =
        ": converted from " + versions + " to " + (first ? "v1.03" : "v1.04") + ", 3 records";
    // For convert103, "a.hhg: converted, written to new.hhg" becomes "a.hhg: converted from
    // v1.01/1.02 to v1.03, 3 records, written to new.hhg". The --check text has no ": converted"
    // and stays as it is.
    if (const auto at = expected.find(": converted"); at != std::string::npos) {
      expected.replace(at, std::string(": converted").size(), converted);
    }
    EXPECT_EQ(run.Stdout, expected) << c.Args.front();
    if (c.Made != nullptr) {
      // Compared inside EXPECT_TRUE so that a mismatch does not print both files' raw bytes.
      EXPECT_TRUE(testsupport::ReadHostFile(dir / c.Made) == target) << c.Args.front();
    }
  }
}

// An unknown option reaches the terminal with its controls escaped.
TEST_P(Options, AnUnknownOptionIsEchoedEscaped) {
  // The argument holds a terminal sequence that sets the window title, ended by a bell, and one
  // that clears the screen.
  const testsupport::PipedRun run = OutcomeOf(Name(), {"-\x1b]0;x\a\x1b[2J.hhg"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Stderr, Name() + ": unknown option '-\\x1b]0;x\\x07\\x1b[2J.hhg'; see '" + Name() +
                            " --help'\n");
}

// A help text that cannot be written is not a success.
TEST_P(Options, HelpThatCannotBeWrittenFails) {
  testsupport::PipedRun run;
  run.Program = testsupport::BinaryPath(Name());
  run.Args = {"--help"};
  // On Linux every write to this device fails as if the disk were full.
  run.OutputFile = "/dev/full";
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(LineCount(run.Stderr), 1) << run.Stderr;
}

// hhgdump's version text is the converters', with its own name.
TEST(DumpVersion, IsTheConvertersWithItsName) {
  const testsupport::PipedRun dump = OutcomeOf("hhgdump", {"--version"});
  const testsupport::PipedRun converter = OutcomeOf("convert103", {"--version"});
  EXPECT_EQ(dump.ExitCode, 0);
  std::string expected = converter.Stdout;
  // Only the leading name is swapped, so the rest must match to the byte.
  expected.replace(0, std::string("convert103").size(), "hhgdump");
  EXPECT_EQ(dump.Stdout, expected);
}

INSTANTIATE_TEST_SUITE_P(Programs, Options, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           // The name becomes the end of the test's name, where googletest accepts
                           // only letters, digits and underscores; a program added to kPrograms
                           // must keep to that.
                           return std::string(param.param);
                         });

}  // namespace
