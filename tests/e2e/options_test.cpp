// The programs' options end to end: the real binaries with no terminal
// attached (standard input, output and error are pipes), as a script runs
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/binary_path.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"

namespace {

// Runs the programs with chosen arguments and compares exit code, standard output and standard
// error. The fixture's tests run once for each name in this list, which the instantiation at the
// end feeds in; the last test compares hhgdump with a converter directly. OutcomeOf does the
// running, except where output must go to a named file. The expected codes are 0 for success, 2
// for a usage error and 1 for a failed write.
const char* const kPrograms[] = {"convert103", "convert104"};

// A failed start is recorded with EXPECT_TRUE, because ASSERT_TRUE needs a function returning
// void. The caller therefore still gets a result and goes on to its own checks.
testsupport::PipedRun OutcomeOf(const std::string& program, std::vector<std::string> args) {
  testsupport::PipedRun run;
  run.Program = testsupport::BinaryPath(program);
  run.Args = std::move(args);
  EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
  return run;
}

// Counts newlines, so a last line without one is not counted: "a\nb" gives 1.
long LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class Options : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Name() const { return GetParam(); }
};

TEST_P(Options, HelpPrintsTheUsageOnStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    const testsupport::PipedRun run = OutcomeOf(Name(), {option});
    EXPECT_EQ(run.ExitCode, 0) << option;
    // Searching backwards from position 0 can match only at the start, so 0 means the text begins
    // this way and npos that it does not.
    EXPECT_EQ(run.Stdout.rfind("Usage: " + Name() + "\n", 0), 0u) << run.Stdout;
    EXPECT_NE(run.Stdout.find(Name() + " --check [--] FILE..."), std::string::npos);
    EXPECT_NE(run.Stdout.find("man " + Name()), std::string::npos);
    EXPECT_EQ(run.Stderr, "") << option;
  }
}

TEST_P(Options, VersionIsTheProjectVersion) {
  const testsupport::PipedRun run = OutcomeOf(Name(), {"--version"});
  EXPECT_EQ(run.ExitCode, 0);
  // HHG_VERSION must be a string literal, since it is joined to its neighbours at compile time.
  // Text after "License: MIT" is not compared.
  EXPECT_EQ(run.Stdout.rfind(Name() + " (hhgconvert) " HHG_VERSION "\n"
                                      "Copyright (c) 2026 the hhgconvert developers\n"
                                      "License: MIT",
                             0),
            0u)
      << run.Stdout;
  EXPECT_EQ(run.Stderr, "");
}

TEST_P(Options, AnUnknownOptionIsOneLineOnStandardErrorAndExitTwo) {
  for (const char* option : {"--frobnicate", "-x", "--help=all"}) {
    // The bad option stands between a file and a valid --help, so the error must win over both.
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
  // Arguments with the message expected for them. No input and two inputs give -o the same
  // message, and an empty --output= is reported under the short name.
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--check"}, "--check needs at least one FILE"},
      {{"-o", "out.hhg", "a.hhg", "b.hhg"}, "-o needs exactly one input FILE"},
      {{"-o", "out.hhg"}, "-o needs exactly one input FILE"},
      {{"--check", "-o", "out.hhg", "a.hhg"}, "-o cannot be used with --check"},
      {{"a.hhg", "-o"}, "option '-o' needs a FILE"},
      {{"--output=", "a.hhg"}, "option '-o' needs a FILE"},
  };
  for (const auto& [args, problem] : cases) {
    const testsupport::PipedRun run = OutcomeOf(Name(), args);
    EXPECT_EQ(run.ExitCode, 2) << problem;
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr, Name() + ": " + problem + "; see '" + Name() + " --help'\n");
  }
}

// An unknown option reaches the terminal with its controls escaped.
TEST_P(Options, AnUnknownOptionIsEchoedEscaped) {
  // The argument holds a title-setting and a screen-clearing sequence. Each ESC must come back as
  // the four characters \x1b and the BEL as \x07.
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
  // On Linux this device opens normally but fails each write as if the disk were full.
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
  // Only the leading ten characters are swapped; everything after the name must match byte for
  // byte.
  expected.replace(0, std::string("convert103").size(), "hhgdump");
  EXPECT_EQ(dump.Stdout, expected);
}

// The generator puts the program's name in each test's name, where the default would be an index.
INSTANTIATE_TEST_SUITE_P(Programs, Options, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

}  // namespace
