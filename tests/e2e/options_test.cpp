// The programs' options end to end: the real binaries with no terminal
// attached (standard input, output and error are pipes), as a script runs
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/binary_path.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"

namespace {

const char* const kPrograms[] = {"convert103", "convert104"};

testsupport::PipedRun OutcomeOf(const std::string& program, std::vector<std::string> args) {
  testsupport::PipedRun run;
  run.Program = testsupport::BinaryPath(program);
  run.Args = std::move(args);
  EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
  return run;
}

long LineCount(const std::string& text) { return std::count(text.begin(), text.end(), '\n'); }

class Options : public ::testing::TestWithParam<const char*> {
 protected:
  std::string Name() const { return GetParam(); }
};

TEST_P(Options, HelpPrintsTheUsageOnStandardOutput) {
  for (const char* option : {"--help", "-h"}) {
    const testsupport::PipedRun run = OutcomeOf(Name(), {option});
    EXPECT_EQ(run.ExitCode, 0) << option;
    EXPECT_EQ(run.Stdout.rfind("Usage: " + Name() + "\n", 0), 0u) << run.Stdout;
    EXPECT_NE(run.Stdout.find(Name() + " --check [--] FILE..."), std::string::npos);
    EXPECT_NE(run.Stdout.find("man " + Name()), std::string::npos);
    EXPECT_EQ(run.Stderr, "") << option;
  }
}

TEST_P(Options, VersionIsTheProjectVersion) {
  const testsupport::PipedRun run = OutcomeOf(Name(), {"--version"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout, Name() + " (hhgconvert) " HHG_VERSION "\n");
  EXPECT_EQ(run.Stderr, "");
}

TEST_P(Options, AnUnknownOptionIsOneLineOnStandardErrorAndExitTwo) {
  for (const char* option : {"--frobnicate", "-x", "--help=all"}) {
    const testsupport::PipedRun run = OutcomeOf(Name(), {"HOME.HHG", option, "--help"});
    EXPECT_EQ(run.ExitCode, 2) << option;
    EXPECT_EQ(run.Stdout, "") << option;
    EXPECT_EQ(LineCount(run.Stderr), 1) << run.Stderr;
    EXPECT_NE(run.Stderr.find(std::string("'") + option + "'"), std::string::npos) << run.Stderr;
    EXPECT_NE(run.Stderr.find(Name() + " --help"), std::string::npos) << run.Stderr;
  }
}

TEST_P(Options, CheckWithoutFilesIsAUsageError) {
  const testsupport::PipedRun run = OutcomeOf(Name(), {"--check"});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(LineCount(run.Stderr), 1) << run.Stderr;
}

// With no arguments, and with "--" alone, the program is the full-screen
// one, which without a terminal says so and ends with exit code 1.
TEST_P(Options, NoArgumentsIsTheFullScreenProgram) {
  const testsupport::PipedRun bare = OutcomeOf(Name(), {});
  EXPECT_EQ(bare.ExitCode, 1);
  EXPECT_EQ(bare.Stdout, "");
  EXPECT_NE(bare.Stderr.find("terminal"), std::string::npos) << bare.Stderr;
  const testsupport::PipedRun dashes = OutcomeOf(Name(), {"--"});
  EXPECT_EQ(dashes.ExitCode, bare.ExitCode);
  EXPECT_EQ(dashes.Stderr, bare.Stderr);
}

// After "--" an option's name is a file name: no usage, no usage error;
// the file does not exist, so the run fails with exit code 1.
TEST_P(Options, DoubleDashEndsTheOptions) {
  testsupport::TempDir dir;
  testsupport::PipedRun run;
  run.Program = testsupport::BinaryPath(Name());
  run.Args = {"--", "--help", "-x.HHG"};
  run.WorkDir = dir.Path;
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1) << run.Stderr;
  EXPECT_EQ(run.Stdout.find("Usage:"), std::string::npos) << run.Stdout;
  EXPECT_EQ(run.Stderr.find("unknown option"), std::string::npos) << run.Stderr;
}

// A help text that cannot be written is not a success.
TEST_P(Options, HelpThatCannotBeWrittenFails) {
  testsupport::PipedRun run;
  run.Program = testsupport::BinaryPath(Name());
  run.Args = {"--help"};
  run.OutputFile = "/dev/full";
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(LineCount(run.Stderr), 1) << run.Stderr;
}

INSTANTIATE_TEST_SUITE_P(Programs, Options, ::testing::ValuesIn(kPrograms),
                         [](const ::testing::TestParamInfo<const char*>& param) {
                           return std::string(param.param);
                         });

}  // namespace
