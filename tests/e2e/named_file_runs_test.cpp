// Converting and checking named files end to end: the real binaries with no
// terminal attached, over files the generator makes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "tests/support/binary_path.h"
#include "tests/support/goods_records.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"
#include "tools/hhg_shapes.h"

namespace {

using testsupport::BinaryPath;
using testsupport::HouseholdFile;
using testsupport::kDefaultSeed;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;
namespace fs = std::filesystem;

class NamedFiles : public testing::Test {
 protected:
  testsupport::TempDir dir;

  void Put(const std::string& name, const std::string& bytes) { WriteHostFile(dir / name, bytes); }
  std::string Get(const std::string& name) const { return ReadHostFile(dir / name); }

  // The program run in the directory over the arguments.
  testsupport::PipedRun Run(const std::string& program, std::vector<std::string> args) {
    testsupport::PipedRun run;
    run.Program = BinaryPath(program);
    run.Args = std::move(args);
    run.WorkDir = dir.Path;
    EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
    return run;
  }
};

TEST_F(NamedFiles, EachFileIsConvertedWithItsBackupBesideIt) {
  Put("DATA/house.hhg", HouseholdFile(102, 57));
  Put("garage file.hhg", HouseholdFile(102, 10));
  Put("möbel/Küche", HouseholdFile(102, 1));
  Put("DATA/house.$HG", "an earlier backup");
  const auto run = Run("convert103", {"DATA/house.hhg", "garage file.hhg", dir / "möbel/Küche"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout,
            "DATA/house.hhg: converted from v1.01/1.02 to v1.03, 57 records, backup "
            "DATA/house.$HG\n"
            "garage file.hhg: converted from v1.01/1.02 to v1.03, 10 records, backup "
            "garage file.$HG\n" +
                dir / "möbel/Küche" + ": converted from v1.01/1.02 to v1.03, 1 record, backup " +
                dir / "möbel/Küche.$HG" + "\n");
  EXPECT_TRUE(Get("DATA/house.hhg") == HouseholdFile(103, 57));
  EXPECT_TRUE(Get("DATA/house.$HG") == HouseholdFile(102, 57));
  EXPECT_EQ(Get("DATA/house.$H1"), "an earlier backup");
  EXPECT_TRUE(Get("garage file.hhg") == HouseholdFile(103, 10));
  EXPECT_TRUE(Get("garage file.$HG") == HouseholdFile(102, 10));
  EXPECT_TRUE(Get("möbel/Küche") == HouseholdFile(103, 1));
  EXPECT_EQ(NamesIn(dir / "DATA"), (std::set<std::string>{"house.hhg", "house.$HG", "house.$H1"}));
  EXPECT_EQ(NamesIn(dir / "möbel"), (std::set<std::string>{"Küche", "Küche.$HG"}));
}

// A symbolic link named: the file it leads to is converted, the link stays
// a link, and the backup goes beside the link, named from it.
TEST_F(NamedFiles, ALinkIsBackedUpBesideItselfAndTheFileItLeadsToConverted) {
  Put("real/house.hhg", HouseholdFile(102, 6));
  fs::create_directory(dir / "links");
  fs::create_symlink("../real/house.hhg", dir / "links/home.hhg");
  const auto run = Run("convert103", {"links/home.hhg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stdout,
            "links/home.hhg: converted from v1.01/1.02 to v1.03, 6 records, backup "
            "links/home.$HG\n");
  EXPECT_TRUE(fs::is_symlink(dir / "links/home.hhg"));
  EXPECT_TRUE(Get("real/house.hhg") == HouseholdFile(103, 6));
  EXPECT_TRUE(Get("links/home.$HG") == HouseholdFile(102, 6));
  EXPECT_EQ(NamesIn(dir / "real"), std::set<std::string>{"house.hhg"});
}

// Refused and unopenable files are one line each on standard error; the
// run goes on, the others are converted, and the exit status is 1.
TEST_F(NamedFiles, RefusedAndUnopenableFilesAreReportedAndTheRunGoesOn) {
  Put("HOME.HHG", HouseholdFile(103, 20));
  Put("bad size.hhg", "not a household goods file");
  Put("good.hhg", HouseholdFile(102, 5));
  fs::create_directory(dir / "folder.hhg");
  ASSERT_EQ(mkfifo((dir / "pipe.hhg").c_str(), 0644), 0);
  const auto run = Run("convert103", {"HOME.HHG", "missing.hhg", "bad size.hhg", "folder.hhg",
                                      "pipe.hhg", "good.hhg"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stderr,
            "HOME.HHG: Sorry, but HOME.HHG is not a v1.01/1.02 file\n"
            "missing.hhg: No such file or directory\n"
            "bad size.hhg: Sorry, but bad size.hhg is not a v1.01/1.02 file\n"
            "folder.hhg: Is a directory\n"
            "pipe.hhg: not a regular file\n");
  EXPECT_EQ(run.Stdout,
            "good.hhg: converted from v1.01/1.02 to v1.03, 5 records, backup good.$HG\n");
  EXPECT_TRUE(Get("HOME.HHG") == HouseholdFile(103, 20));
  EXPECT_EQ(Get("bad size.hhg"), "not a household goods file");
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"HOME.HHG", "bad size.hhg", "good.hhg",
                                                       "good.$HG", "folder.hhg", "pipe.hhg"}));
}

TEST_F(NamedFiles, AFileThatCannotBeOpenedForWritingIsReported) {
  if (geteuid() == 0) GTEST_SKIP() << "root opens every file";
  Put("locked.hhg", HouseholdFile(102, 5));
  chmod((dir / "locked.hhg").c_str(), 0444);
  const auto run = Run("convert103", {"locked.hhg"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stderr, "locked.hhg: Permission denied\n");
  EXPECT_TRUE(Get("locked.hhg") == HouseholdFile(102, 5));
}

// With all nine older backups taken the backup cannot be made: said on
// standard error, and the file is converted all the same.
TEST_F(NamedFiles, ABackupThatCannotBeMadeIsReportedAndTheFileConverted) {
  Put("home.hhg", HouseholdFile(102, 3));
  Put("home.$HG", "old");
  for (char d = '1'; d <= '9'; ++d) Put(std::string("home.$H") + d, "old");
  const auto run = Run("convert103", {"home.hhg"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stderr, "home.hhg: Unable to create backup:  home.$HG\n");
  EXPECT_EQ(run.Stdout, "home.hhg: converted from v1.01/1.02 to v1.03, 3 records, no backup\n");
  EXPECT_TRUE(Get("home.hhg") == HouseholdFile(103, 3));
  EXPECT_EQ(Get("home.$HG"), "old");
}

TEST_F(NamedFiles, DoubleDashLetsAFileNameStartWithADash) {
  Put("-x.HHG", HouseholdFile(102, 4));
  const auto run = Run("convert103", {"--", "-x.HHG"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stdout, "-x.HHG: converted from v1.01/1.02 to v1.03, 4 records, backup -x.$HG\n");
  EXPECT_TRUE(Get("-x.$HG") == HouseholdFile(102, 4));
  // Without "--" it is an unknown option, and nothing is touched.
  const auto refused = Run("convert104", {"-x.HHG"});
  EXPECT_EQ(refused.ExitCode, 2);
  EXPECT_TRUE(Get("-x.HHG") == HouseholdFile(103, 4));
}

// A hostile name reaches the terminal with its controls escaped.
TEST_F(NamedFiles, ControlCharactersInANameAreEscaped) {
  const std::string name = "a\x1b]0;owned\x07\x1b[2J.hhg";
  Put(name, HouseholdFile(102, 2));
  Put("b\x1b[31m.hhg", "x");
  const auto run = Run("convert103", {name, "b\x1b[31m.hhg"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout,
            "a\\x1b]0;owned\\x07\\x1b[2J.hhg: converted from v1.01/1.02 to v1.03, 2 records, "
            "backup a\\x1b]0;owned\\x07\\x1b[2J.$HG\n");
  EXPECT_EQ(run.Stderr, "b\\x1b[31m.hhg: Sorry, but b\\x1b[31m.hhg is not a v1.01/1.02 file\n");
}

// Both programs over the same files take them from v1.01/1.02 to v1.04,
// with a backup of each step.
TEST_F(NamedFiles, Convert103ThenConvert104) {
  const std::vector<std::string> files = {"a/one.hhg", "b/two.HHG", "three"};
  const std::vector<std::string> backups = {"a/one.$H", "b/two.$H", "three.$H"};
  for (std::size_t i = 0; i < files.size(); ++i) Put(files[i], HouseholdFile(102, 30 + i));
  EXPECT_EQ(Run("convert103", files).ExitCode, 0);
  const auto second = Run("convert104", files);
  EXPECT_EQ(second.ExitCode, 0) << second.Stderr;
  EXPECT_NE(second.Stdout.find("three: converted from v1.03 to v1.04, 32 records, backup three.$HG"),
            std::string::npos)
      << second.Stdout;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& backup = backups[i];
    EXPECT_TRUE(Get(files[i]) == HouseholdFile(104, 30 + i)) << files[i];
    EXPECT_TRUE(Get(backup + "G") == HouseholdFile(103, 30 + i)) << files[i];
    EXPECT_TRUE(Get(backup + "1") == HouseholdFile(102, 30 + i)) << files[i];
  }
  // A third run refuses them all: they are v1.04 now.
  EXPECT_EQ(Run("convert104", files).ExitCode, 1);
}

// An I/O failure stops the run with the run-time error report: here the
// host's file-size limit refuses the backup and then the rewrite, so the
// record written short (101) ends the run with the file as it was.
TEST_F(NamedFiles, AnIoFailureStopsTheRunWithTheRunTimeError) {
  Put("big.hhg", HouseholdFile(102, 2000));
  Put("next.hhg", HouseholdFile(102, 5));
  testsupport::PipedRun run;
  run.Program = "/bin/sh";
  run.Args = {"-c", "ulimit -f 100 && exec \"$0\" \"$@\"", BinaryPath("convert103"), "big.hhg",
              "next.hhg"};
  run.WorkDir = dir.Path;
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 101);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Stderr,
            "big.hhg: Unable to create backup:  big.$HG\nRuntime error 101 at 0000:0000.\n");
  EXPECT_TRUE(Get("big.hhg") == HouseholdFile(102, 2000));
  EXPECT_TRUE(Get("next.hhg") == HouseholdFile(102, 5));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"big.hhg", "next.hhg"}));
}

// Ctrl-C in the middle of a run: the run stops with exit code 130 and every
// file is whole, as it was or converted; nothing half-made is left.
TEST_F(NamedFiles, AnInterruptStopsTheRunAndLeavesEveryFileWhole) {
  const std::string source = HouseholdFile(102, 60000);
  const std::string converted = HouseholdFile(103, 60000);
  std::vector<std::string> args;
  for (int i = 0; i < 8; ++i) {
    args.push_back("f" + std::to_string(i) + ".hhg");
    Put(args.back(), source);
  }
  testsupport::PipedRun run;
  run.Program = BinaryPath("convert103");
  run.Args = args;
  run.WorkDir = dir.Path;
  // The first file's line: the run is now in the middle of the second.
  bool interrupted = false;
  run.OnStdout = [&interrupted](pid_t pid, const std::string& stdoutSoFar) {
    if (interrupted || stdoutSoFar.find('\n') == std::string::npos) return;
    kill(pid, SIGINT);
    interrupted = true;
  };
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  ASSERT_EQ(run.EndSignal, 0) << "ended by signal " << run.EndSignal;
  EXPECT_EQ(run.ExitCode, 130);
  const std::string& stdoutText = run.Stdout;
  int done = 0;
  std::set<std::string> expected;
  for (const std::string& name : args) {
    const std::string bytes = Get(name);
    const bool isConverted = bytes == converted;
    EXPECT_TRUE(isConverted || bytes == source) << name << " is neither whole";
    done += isConverted ? 1 : 0;
    expected.insert(name);
  }
  EXPECT_GE(done, 1);
  EXPECT_LT(done, int(args.size()));
  EXPECT_LE(std::count(stdoutText.begin(), stdoutText.end(), '\n'), done);
  // Backups are whole too; nothing else is left behind.
  for (const std::string& name : NamesIn(dir.Path)) {
    if (expected.count(name) != 0) continue;
    EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".$HG") << name;
    EXPECT_TRUE(Get(name) == source) << name;
  }
}

// ---- --check ----

TEST_F(NamedFiles, CheckSaysWhatWouldBeDoneAndChangesNothing) {
  Put("home.hhg", HouseholdFile(102, 57));
  Put("trailing.hhg", HouseholdFile(102, 60, kDefaultSeed, 25));
  Put("v103.hhg", HouseholdFile(103, 47));
  Put("v104.hhg", HouseholdFile(104, 30));
  Put("size.hhg", "x");
  hhggen::ShapeOptions o;
  o.FirstParent = 2;
  Put("parent.hhg", hhggen::GenerateBytes(o));
  Put("short tree.hhg", HouseholdFile(102, 40, kDefaultSeed, 17));  // 57 records, also 47 of 114 bytes
  Put("empty.hhg", "");
  fs::create_directory(dir / "dir");
  const std::set<std::string> before = NamesIn(dir.Path);
  const std::vector<std::string> files = {"home.hhg", "trailing.hhg", "v103.hhg", "v104.hhg",
                                          "size.hhg", "parent.hhg", "short tree.hhg",
                                          "empty.hhg", "missing.hhg", "dir"};
  std::vector<std::string> args = {"--check"};
  args.insert(args.end(), files.begin(), files.end());
  const auto run = Run("convert103", args);
  EXPECT_EQ(run.ExitCode, 1);
  const std::string refused = ": not a household goods file of a version this program converts: ";
  EXPECT_EQ(run.Stdout,
            "home.hhg: would convert (v1.01/1.02, 57 records)\n"
            "trailing.hhg: would convert (v1.01/1.02, 60 records); 25 records after its tree "
            "left out\n"
            "v103.hhg: already v1.03\n"
            "v104.hhg: already v1.04\n"
            "size.hhg" + refused + "its size, 1 byte, is not a whole number of 94-byte records\n"
            "parent.hhg" + refused + "its first record has a parent\n"
            "short tree.hhg" + refused + "its tree ends after 40 of its 57 records\n"
            "empty.hhg: would convert (v1.01/1.02, 0 records)\n");
  EXPECT_EQ(run.Stderr, "missing.hhg: No such file or directory\ndir: Is a directory\n");
  EXPECT_EQ(NamesIn(dir.Path), before);
  EXPECT_TRUE(Get("home.hhg") == HouseholdFile(102, 57));

  const auto to104 = Run("convert104", {"--check", "v103.hhg", "home.hhg", "v104.hhg"});
  EXPECT_EQ(to104.ExitCode, 1);
  EXPECT_EQ(to104.Stdout,
            "v103.hhg: would convert (v1.03, 47 records)\n"
            "home.hhg: v1.01/1.02: convert it to v1.03 first\n"
            "v104.hhg: already v1.04\n");
  EXPECT_EQ(NamesIn(dir.Path), before);
}

TEST_F(NamedFiles, CheckExitsZeroWhenEveryFileWouldBeConverted) {
  Put("a.hhg", HouseholdFile(102, 3));
  Put("b c.hhg", HouseholdFile(102, 4));
  const auto run = Run("convert103", {"--check", "a.hhg", "--", "b c.hhg"});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_EQ(run.Stdout,
            "a.hhg: would convert (v1.01/1.02, 3 records)\n"
            "b c.hhg: would convert (v1.01/1.02, 4 records)\n");
  EXPECT_EQ(run.Stderr, "");
}

}  // namespace
