// Converting and checking named files end to end: the real binaries with no
// terminal attached, over files the generator makes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <utility>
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

  // The shell line run in the directory; $0 is the program's path.
  testsupport::PipedRun Shell(const std::string& line, const std::string& program,
                              std::vector<std::string> args = {}) {
    testsupport::PipedRun run;
    run.Program = "/bin/sh";
    run.Args = {"-c", line, BinaryPath(program)};
    run.Args.insert(run.Args.end(), args.begin(), args.end());
    run.WorkDir = dir.Path;
    EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
    return run;
  }

  mode_t ModeOf(const std::string& name) const {
    struct stat st {};
    EXPECT_EQ(stat((dir / name).c_str(), &st), 0) << name;
    return st.st_mode & 07777;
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

// FILEs of several directories in any order, one named again and one
// through a link: each is converted in its own directory, with its backup
// beside the name it was given.
TEST_F(NamedFiles, FilesOfSeveralDirectoriesInAnyOrderAreEachConvertedOnce) {
  Put("a/x.hhg", HouseholdFile(102, 3));
  Put("a/y.hhg", HouseholdFile(102, 4));
  Put("b/z.hhg", HouseholdFile(102, 5));
  Put("b/real.hhg", HouseholdFile(102, 6));
  fs::create_symlink("../b/real.hhg", dir / "a/link.hhg");
  const auto run = Run("convert103", {"a/x.hhg", "a/y.hhg", "b/z.hhg", "a/link.hhg", "./a/x.hhg",
                                      "a/x.hhg", dir / "b/real.hhg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout,
            "a/x.hhg: converted from v1.01/1.02 to v1.03, 3 records, backup a/x.$HG\n"
            "a/y.hhg: converted from v1.01/1.02 to v1.03, 4 records, backup a/y.$HG\n"
            "b/z.hhg: converted from v1.01/1.02 to v1.03, 5 records, backup b/z.$HG\n"
            "a/link.hhg: converted from v1.01/1.02 to v1.03, 6 records, backup a/link.$HG\n"
            "./a/x.hhg: already converted in this run\n"
            "a/x.hhg: already converted in this run\n" +
                dir / "b/real.hhg" + ": already converted in this run\n");
  EXPECT_TRUE(Get("a/x.hhg") == HouseholdFile(103, 3));
  EXPECT_TRUE(Get("a/y.hhg") == HouseholdFile(103, 4));
  EXPECT_TRUE(Get("b/z.hhg") == HouseholdFile(103, 5));
  EXPECT_TRUE(Get("b/real.hhg") == HouseholdFile(103, 6));
  EXPECT_TRUE(Get("a/link.$HG") == HouseholdFile(102, 6));
  EXPECT_EQ(NamesIn(dir / "a"),
            (std::set<std::string>{"x.hhg", "x.$HG", "y.hhg", "y.$HG", "link.hhg", "link.$HG"}));
  EXPECT_EQ(NamesIn(dir / "b"), (std::set<std::string>{"z.hhg", "z.$HG", "real.hhg"}));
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
            "convert103: missing.hhg: No such file or directory\n"
            "convert103: bad size.hhg: Sorry, but bad size.hhg is not a v1.01/1.02 file\n"
            "convert103: folder.hhg: Is a directory\n"
            "convert103: pipe.hhg: not a regular file\n");
  EXPECT_EQ(run.Stdout,
            "HOME.HHG: already v1.03, left as it is\n"
            "good.hhg: converted from v1.01/1.02 to v1.03, 5 records, backup good.$HG\n");
  EXPECT_TRUE(Get("HOME.HHG") == HouseholdFile(103, 20));
  EXPECT_EQ(Get("bad size.hhg"), "not a household goods file");
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"HOME.HHG", "bad size.hhg", "good.hhg",
                                                      "good.$HG", "folder.hhg", "pipe.hhg"}));
}

// A file of 2 GiB or more does not fit the format's sizes (a sparse file
// here, so the test costs no disk).
TEST_F(NamedFiles, AFileTooLargeForTheFormatSaysSo) {
  Put("huge.hhg", "");
  ASSERT_EQ(truncate((dir / "huge.hhg").c_str(), off_t{1} << 31), 0);
  for (const char* program : {"convert103", "convert104"}) {
    const auto run = Run(program, {"huge.hhg"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stderr,
              std::string(program) + ": huge.hhg: too large for the format (2 GiB or more)\n");
  }
  EXPECT_EQ(NamesIn(dir.Path), std::set<std::string>{"huge.hhg"});
}

// A file without write bits is read-only for every user, root included.
TEST_F(NamedFiles, AReadOnlyFileIsReportedAsOne) {
  Put("locked.hhg", HouseholdFile(102, 5));
  chmod((dir / "locked.hhg").c_str(), 0444);
  const auto run = Run("convert103", {"locked.hhg"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stderr, "convert103: locked.hhg: read-only file\n");
  EXPECT_TRUE(Get("locked.hhg") == HouseholdFile(102, 5));
}

// A read-only file already of the new version needs no rewrite: a re-run
// over it changes nothing and succeeds.
TEST_F(NamedFiles, AReadOnlyFileOfTheNewVersionIsLeftAsItIs) {
  Put("done.hhg", HouseholdFile(103, 5));
  chmod((dir / "done.hhg").c_str(), 0444);
  const auto run = Run("convert103", {"done.hhg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout, "done.hhg: already v1.03, left as it is\n");
  EXPECT_EQ(NamesIn(dir.Path), std::set<std::string>{"done.hhg"});
}

// With all nine older backups taken the backup cannot be made: the file is
// not converted. Only --no-backup converts it, and says so.
TEST_F(NamedFiles, AFileIsConvertedOnlyWithAWholeBackupOrWithNoBackup) {
  Put("home.hhg", HouseholdFile(102, 3));
  Put("home.$HG", "old");
  for (char d = '1'; d <= '9'; ++d) Put(std::string("home.$H") + d, "old");
  const std::set<std::string> names = NamesIn(dir.Path);
  const auto refused = Run("convert103", {"home.hhg"});
  EXPECT_EQ(refused.ExitCode, 1);
  EXPECT_EQ(refused.Stderr,
            "convert103: home.hhg: cannot make the backup home.$HG: it and the older backup "
            "names .$H1 to .$H9 are all taken; not converted\n");
  EXPECT_EQ(refused.Stdout, "");
  EXPECT_TRUE(Get("home.hhg") == HouseholdFile(102, 3));
  EXPECT_EQ(NamesIn(dir.Path), names);

  const auto forced = Run("convert103", {"--no-backup", "home.hhg"});
  EXPECT_EQ(forced.ExitCode, 0);
  EXPECT_EQ(forced.Stderr, "");
  EXPECT_EQ(forced.Stdout, "home.hhg: converted from v1.01/1.02 to v1.03, 3 records, no backup\n");
  EXPECT_TRUE(Get("home.hhg") == HouseholdFile(103, 3));
  EXPECT_EQ(Get("home.$HG"), "old");
  EXPECT_EQ(NamesIn(dir.Path), names);
}

// A FILE named through a link to an open descriptor would convert the
// file behind it and keep its only original beside the link: refused, by
// the run and by --check, whatever way the name leads there.
TEST_F(NamedFiles, AFileNamedThroughADescriptorIsRefused) {
  Put("home.hhg", HouseholdFile(102, 3));
  fs::create_symlink("/dev/stdin", dir / "in");
  const char* names[] = {"/dev/stdin", "/proc/self/fd/0", "/dev/fd/0", "in"};
  for (const char* name : names) {
    for (const char* check : {"", "--check"}) {
      const auto run = Shell("exec \"$0\" $1 \"$2\" < home.hhg", "convert103", {check, name});
      EXPECT_EQ(run.ExitCode, 1) << name << " " << check;
      EXPECT_EQ(run.Stdout, "") << name;
      EXPECT_EQ(run.Stderr,
                std::string("convert103: ") + name + ": name the file, not a descriptor\n");
    }
  }
  EXPECT_TRUE(Get("home.hhg") == HouseholdFile(102, 3));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"home.hhg", "in"}));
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
  EXPECT_EQ(run.Stderr,
            "convert103: b\\x1b[31m.hhg: Sorry, but b\\x1b[31m.hhg is not a v1.01/1.02 file\n");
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
  EXPECT_NE(
      second.Stdout.find("three: converted from v1.03 to v1.04, 32 records, backup three.$HG"),
      std::string::npos)
      << second.Stdout;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const std::string& backup = backups[i];
    EXPECT_TRUE(Get(files[i]) == HouseholdFile(104, 30 + i)) << files[i];
    EXPECT_TRUE(Get(backup + "G") == HouseholdFile(103, 30 + i)) << files[i];
    EXPECT_TRUE(Get(backup + "1") == HouseholdFile(102, 30 + i)) << files[i];
  }
  // A third run leaves them all as they are: they are v1.04 now.
  const auto third = Run("convert104", files);
  EXPECT_EQ(third.ExitCode, 0) << third.Stderr;
  EXPECT_EQ(third.Stdout,
            "a/one.hhg: already v1.04, left as it is\n"
            "b/two.HHG: already v1.04, left as it is\n"
            "three: already v1.04, left as it is\n");
  for (std::size_t i = 0; i < files.size(); ++i) {
    EXPECT_TRUE(Get(files[i]) == HouseholdFile(104, 30 + i)) << files[i];
  }
}

// A re-run changes nothing and exits 0, as `find -exec convert103 {} +` run
// twice does; the program after this one's says which program comes first.
TEST_F(NamedFiles, AReRunLeavesConvertedFilesAsTheyAreAndSucceeds) {
  Put("house.hhg", HouseholdFile(102, 57));
  Put("flat.hhg", HouseholdFile(102, 8));
  EXPECT_EQ(Run("convert103", {"house.hhg", "flat.hhg"}).ExitCode, 0);
  const std::set<std::string> names = NamesIn(dir.Path);
  const auto again = Run("convert103", {"house.hhg", "flat.hhg"});
  EXPECT_EQ(again.ExitCode, 0) << again.Stderr;
  EXPECT_EQ(again.Stderr, "");
  EXPECT_EQ(again.Stdout,
            "house.hhg: already v1.03, left as it is\n"
            "flat.hhg: already v1.03, left as it is\n");
  EXPECT_EQ(NamesIn(dir.Path), names);
  EXPECT_TRUE(Get("house.hhg") == HouseholdFile(103, 57));

  Put("old.hhg", HouseholdFile(102, 5));
  const auto early = Run("convert104", {"old.hhg"});
  EXPECT_EQ(early.ExitCode, 1);
  EXPECT_EQ(early.Stdout, "");
  EXPECT_EQ(early.Stderr,
            "convert104: old.hhg: a v1.01/1.02 file: convert it with convert103 first\n");
  EXPECT_TRUE(Get("old.hhg") == HouseholdFile(102, 5));
}

// One file named twice, by another path or through a link, is converted
// once; the second naming counts as done.
TEST_F(NamedFiles, TheSameFileNamedTwiceIsConvertedOnce) {
  Put("a.hhg", HouseholdFile(102, 4));
  fs::create_directory(dir / "sub");
  fs::create_symlink("../a.hhg", dir / "sub/link.hhg");
  // A hard link keeps the original when the other name is converted: it is
  // converted in its turn, with a backup of its own.
  fs::create_hard_link(dir / "a.hhg", dir / "hard.hhg");
  const auto run = Run("convert103",
                       {"a.hhg", "./a.hhg", "sub/link.hhg", dir / "a.hhg", "hard.hhg", "hard.hhg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout,
            "a.hhg: converted from v1.01/1.02 to v1.03, 4 records, backup a.$HG\n"
            "./a.hhg: already converted in this run\n"
            "sub/link.hhg: already converted in this run\n" +
                dir / "a.hhg" +
                ": already converted in this run\n"
                "hard.hhg: converted from v1.01/1.02 to v1.03, 4 records, backup hard.$HG\n"
                "hard.hhg: already converted in this run\n");
  EXPECT_TRUE(Get("a.hhg") == HouseholdFile(103, 4));
  EXPECT_TRUE(Get("a.$HG") == HouseholdFile(102, 4));
  EXPECT_TRUE(Get("hard.hhg") == HouseholdFile(103, 4));
  EXPECT_TRUE(Get("hard.$HG") == HouseholdFile(102, 4));
  EXPECT_EQ(NamesIn(dir.Path),
            (std::set<std::string>{"a.hhg", "a.$HG", "hard.hhg", "hard.$HG", "sub"}));
  EXPECT_EQ(NamesIn(dir / "sub"), std::set<std::string>{"link.hhg"});
}

// Two FILEs of one run whose backups would have one name: the second is
// not converted, so every backup line names the file with its original.
// Backup names are one DOS name whatever their letter case.
TEST_F(NamedFiles, TheSecondFileWhoseBackupNameIsTakenByThisRunIsNotConverted) {
  struct Pair {
    std::string First, Second, SecondBackup;
  };
  const std::vector<Pair> pairs = {{"a.hhg", "a.HHG", "a.$HG"},
                                   {"a", "a.hhg", "a.$HG"},
                                   {"a.hhg", "a.HHX", "a.$HG"},
                                   {"a.hhg", "A.hhg", "A.$HG"}};
  for (const Pair& names : pairs) {
    testsupport::TempDir here;
    WriteHostFile(here / names.First, HouseholdFile(102, 3));
    WriteHostFile(here / names.Second, HouseholdFile(102, 5));
    testsupport::PipedRun run;
    run.Program = BinaryPath("convert103");
    run.Args = {names.First, names.Second};
    run.WorkDir = here.Path;
    ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
    EXPECT_EQ(run.ExitCode, 1) << names.Second;
    EXPECT_EQ(run.Stdout,
              names.First + ": converted from v1.01/1.02 to v1.03, 3 records, backup a.$HG\n");
    EXPECT_EQ(run.Stderr, "convert103: " + names.Second + ": its backup name " +
                              names.SecondBackup + " is taken by the backup of " + names.First +
                              " made in this run\n");
    EXPECT_TRUE(ReadHostFile(here / "a.$HG") == HouseholdFile(102, 3)) << names.Second;
    EXPECT_TRUE(ReadHostFile(here / names.Second) == HouseholdFile(102, 5)) << names.Second;
    EXPECT_EQ(NamesIn(here.Path), (std::set<std::string>{names.First, names.Second, "a.$HG"}));
  }
}

// A FILE whose name the run's own new backup has taken is not converted:
// the fresh backup keeps the original, the older one its place as .$H1.
TEST_F(NamedFiles, AFileTheRunMadeIsNeverConverted) {
  Put("a.hhg", HouseholdFile(102, 3));
  Put("a.$HG", HouseholdFile(102, 7));
  const auto run = Run("convert103", {"a.hhg", "a.$HG"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout, "a.hhg: converted from v1.01/1.02 to v1.03, 3 records, backup a.$HG\n");
  EXPECT_EQ(run.Stderr,
            "convert103: a.$HG: its name now holds the backup of a.hhg made in this run; not "
            "converted\n");
  EXPECT_TRUE(Get("a.$HG") == HouseholdFile(102, 3));
  EXPECT_TRUE(Get("a.$H1") == HouseholdFile(102, 7));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "a.$HG", "a.$H1"}));
}

// A FILE already of the new version needs no backup: one whose backup name
// this run has taken is left as it is all the same, and counts as done.
TEST_F(NamedFiles, AConvertedFileWhoseBackupNameIsTakenIsLeftAsItIs) {
  Put("a", HouseholdFile(102, 3));
  Put("a.hhg", HouseholdFile(103, 5));
  const auto run = Run("convert103", {"a", "a.hhg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout,
            "a: converted from v1.01/1.02 to v1.03, 3 records, backup a.$HG\n"
            "a.hhg: already v1.03, left as it is\n");
  EXPECT_TRUE(Get("a.hhg") == HouseholdFile(103, 5));
}

// A FILE that is its own backup's name keeps its original under the first
// free kept name, and its line names that one; the converted file then
// holds the backup name of the next FILE, which is not converted.
TEST_F(NamedFiles, AFileOfItsBackupsNameIsBackedUpUnderAKeptName) {
  Put("a.$HG", HouseholdFile(102, 3));
  Put("a.hhg", HouseholdFile(102, 5));
  const auto run = Run("convert103", {"a.$HG", "a.hhg"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout, "a.$HG: converted from v1.01/1.02 to v1.03, 3 records, backup a.$H1\n");
  EXPECT_EQ(run.Stderr,
            "convert103: a.hhg: its backup name a.$HG is taken by the converted a.$HG made in "
            "this run\n");
  EXPECT_TRUE(Get("a.$HG") == HouseholdFile(103, 3));
  EXPECT_TRUE(Get("a.$H1") == HouseholdFile(102, 3));
  EXPECT_TRUE(Get("a.hhg") == HouseholdFile(102, 5));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "a.$HG", "a.$H1"}));
}

// A disk that fills in the middle of a run of three files, as the host's
// file-size limit (ulimit -f 100 in bash: 100 KiB) does it: the second file's backup of
// 94,000 bytes fits, its rewrite of 114,000 does not. That file is left
// whole with the run-time error named, and the run goes on.
TEST_F(NamedFiles, ARunTimeErrorEndsOnlyTheFileInHand) {
  Put("d/a.hhg", HouseholdFile(102, 5));
  Put("d/big.hhg", HouseholdFile(102, 1000));
  Put("d/c.hhg", HouseholdFile(102, 6));
  testsupport::PipedRun run;
  run.Program = "/bin/bash";  // its ulimit -f counts KiB
  run.Args = {"-c",
              "ulimit -f 100 && exec \"$0\" \"$@\"",
              BinaryPath("convert103"),
              "d/a.hhg",
              "d/big.hhg",
              "d/c.hhg"};
  run.WorkDir = dir.Path;
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout,
            "d/a.hhg: converted from v1.01/1.02 to v1.03, 5 records, backup d/a.$HG\n"
            "d/c.hhg: converted from v1.01/1.02 to v1.03, 6 records, backup d/c.$HG\n");
  EXPECT_EQ(run.Stderr,
            "convert103: d/big.hhg: cannot write the converted file: File too large (run-time "
            "error 101)\n");
  EXPECT_TRUE(Get("d/big.hhg") == HouseholdFile(102, 1000));
  EXPECT_TRUE(Get("d/c.hhg") == HouseholdFile(103, 6));
  // Converted as one batch, the file left as it is gets no backup: its
  // backup was still unnamed when its rewrite failed.
  EXPECT_EQ(NamesIn(dir / "d"),
            (std::set<std::string>{"a.hhg", "a.$HG", "big.hhg", "c.hhg", "c.$HG"}));
}

// The same limit met past the first megabytes of the rewrite, which are
// written while the next are converted: the same error, the file whole.
TEST_F(NamedFiles, ARunTimeErrorWhileLaterBlocksAreWrittenLeavesTheFileWhole) {
  constexpr int kRecords = 30000;  // 2,820,000 bytes fit under the limit, 3,420,000 do not
  Put("big.hhg", HouseholdFile(102, kRecords));
  testsupport::PipedRun run;
  run.Program = "/bin/bash";  // its ulimit -f counts KiB
  run.Args = {"-c", "ulimit -f 3000 && exec \"$0\" \"$@\"", BinaryPath("convert103"), "big.hhg"};
  run.WorkDir = dir.Path;
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Stderr,
            "convert103: big.hhg: cannot write the converted file: File too large (run-time "
            "error 101)\n");
  EXPECT_TRUE(Get("big.hhg") == HouseholdFile(102, kRecords));
  EXPECT_TRUE(Get("big.$HG") == HouseholdFile(102, kRecords));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"big.hhg", "big.$HG"}));
}

// The same limit met by the backup: the file is not converted.
TEST_F(NamedFiles, ABackupCutShortByAFullDiskLeavesTheFileAsItIs) {
  Put("big.hhg", HouseholdFile(102, 2000));
  Put("next.hhg", HouseholdFile(102, 5));
  testsupport::PipedRun run;
  run.Program = "/bin/sh";
  run.Args = {"-c", "ulimit -f 100 && exec \"$0\" \"$@\"", BinaryPath("convert103"), "big.hhg",
              "next.hhg"};
  run.WorkDir = dir.Path;
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout,
            "next.hhg: converted from v1.01/1.02 to v1.03, 5 records, backup next.$HG\n");
  EXPECT_EQ(run.Stderr.rfind("convert103: big.hhg: cannot make the backup big.$HG: ", 0), 0u)
      << run.Stderr;
  EXPECT_NE(run.Stderr.find("; not converted\n"), std::string::npos) << run.Stderr;
  EXPECT_TRUE(Get("big.hhg") == HouseholdFile(102, 2000));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"big.hhg", "next.hhg", "next.$HG"}));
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
  // Every converted file has its line, also the one the signal came after.
  EXPECT_EQ(std::count(stdoutText.begin(), stdoutText.end(), '\n'), done);
  // Backups are whole too; nothing else is left behind.
  for (const std::string& name : NamesIn(dir.Path)) {
    if (expected.count(name) != 0) continue;
    EXPECT_TRUE(name.size() > 4 && name.substr(name.size() - 4) == ".$HG") << name;
    EXPECT_TRUE(Get(name) == source) << name;
  }
}

// SIGHUP, SIGQUIT and SIGTERM from outside end a run as Ctrl-C does, with
// 128 plus the signal's number, the file in hand left whole.
TEST_F(NamedFiles, EachStopSignalEndsTheRunWith128PlusItsNumber) {
  const std::string source = HouseholdFile(102, 60000);
  const std::string converted = HouseholdFile(103, 60000);
  for (const int signal : {SIGHUP, SIGQUIT, SIGTERM}) {
    testsupport::TempDir here;
    std::vector<std::string> args;
    for (int i = 0; i < 8; ++i) {
      args.push_back("f" + std::to_string(i) + ".hhg");
      WriteHostFile(here / args.back(), source);
    }
    testsupport::PipedRun run;
    run.Program = BinaryPath("convert103");
    run.Args = args;
    run.WorkDir = here.Path;
    bool sent = false;
    run.OnStdout = [&sent, signal](pid_t pid, const std::string& stdoutSoFar) {
      if (sent || stdoutSoFar.find('\n') == std::string::npos) return;
      kill(pid, signal);
      sent = true;
    };
    ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
    EXPECT_EQ(run.EndSignal, 0) << strsignal(signal);
    EXPECT_EQ(run.ExitCode, 128 + signal) << strsignal(signal);
    for (const std::string& name : args) {
      const std::string bytes = ReadHostFile(here / name);
      EXPECT_TRUE(bytes == source || bytes == converted) << name << " is neither whole";
    }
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
  Put("short tree.hhg",
      HouseholdFile(102, 40, kDefaultSeed, 17));  // 57 records, also 47 of 114 bytes
  Put("empty.hhg", "");
  fs::create_directory(dir / "dir");
  const std::set<std::string> before = NamesIn(dir.Path);
  const std::vector<std::string> files = {
      "home.hhg",   "trailing.hhg",   "v103.hhg",  "v104.hhg",    "size.hhg",
      "parent.hhg", "short tree.hhg", "empty.hhg", "missing.hhg", "dir"};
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
            "size.hhg" +
                refused +
                "its size, 1 byte, is not a whole number of 94-byte records\n"
                "parent.hhg" +
                refused +
                "its first record has a parent\n"
                "short tree.hhg" +
                refused +
                "its tree ends after 40 of its 57 records\n"
                "empty.hhg: empty, left as it is\n");
  EXPECT_EQ(
      run.Stderr,
      "convert103: missing.hhg: No such file or directory\nconvert103: dir: Is a directory\n");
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

// --check says "would convert" only of a file this user could convert: the
// file and its directory writable, a backup name free. The superuser writes
// every directory, so as root the run is made as the user nobody.
TEST_F(NamedFiles, CheckSaysWhyAFileCouldNotBeConvertedHere) {
  Put("ok.hhg", HouseholdFile(102, 3));
  Put("locked.hhg", HouseholdFile(102, 3));
  Put("shut/in.hhg", HouseholdFile(102, 4));
  Put("full.hhg", HouseholdFile(102, 2));
  Put("full.$HG", "old");
  for (char d = '1'; d <= '9'; ++d) Put(std::string("full.$H") + d, "old");
  chmod((dir / "locked.hhg").c_str(), 0444);
  std::vector<std::string> args = {"--check", "ok.hhg", "locked.hhg", "shut/in.hhg", "full.hhg"};
  testsupport::PipedRun run;
  run.Program = BinaryPath("convert103");
  if (geteuid() == 0) {
    for (const auto& entry : fs::recursive_directory_iterator(dir.Path)) {
      ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
    }
    ASSERT_EQ(chown(dir.Path.c_str(), 65534, 65534), 0);
    args.insert(args.begin(), {"--reuid=65534", "--regid=65534", "--clear-groups", run.Program});
    run.Program = "/usr/bin/setpriv";
  }
  chmod((dir / "shut").c_str(), 0555);
  run.Args = args;
  run.WorkDir = dir.Path;
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  chmod((dir / "shut").c_str(), 0755);
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout,
            "ok.hhg: would convert (v1.01/1.02, 3 records)\n"
            "locked.hhg: cannot be converted (v1.01/1.02, 3 records): read-only file\n"
            "shut/in.hhg: cannot be converted (v1.01/1.02, 4 records): its directory cannot be "
            "written\n"
            "full.hhg: cannot be converted (v1.01/1.02, 2 records): no backup name is free: "
            "full.$HG and .$H1 to .$H9 are all taken\n");
  // With --no-backup no backup name is needed.
  const auto forced = Run("convert103", {"--check", "--no-backup", "full.hhg"});
  EXPECT_EQ(forced.Stdout, "full.hhg: would convert (v1.01/1.02, 2 records)\n");
  EXPECT_EQ(forced.ExitCode, 0);
}

// A run over more FILEs than the process may hold open at once, as
// `find -exec convert103 {} +` gives: each is checked and converted.
TEST_F(NamedFiles, MoreFilesThanOpenDescriptorsAreAllConverted) {
  constexpr int kFiles = 60;
  std::string names;
  for (int i = 0; i < kFiles; ++i) {
    Put("d/f" + std::to_string(i) + ".hhg", HouseholdFile(102, 2));
    names += " d/f" + std::to_string(i) + ".hhg";
  }
  for (const std::string options : {"--check", "-q"}) {
    testsupport::PipedRun run;
    run.Program = "/bin/sh";
    run.Args = {"-c", "ulimit -n 24 && exec \"$0\" " + options + names, BinaryPath("convert103")};
    run.WorkDir = dir.Path;
    ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
    EXPECT_EQ(run.ExitCode, 0) << options;
    EXPECT_EQ(run.Stderr, "") << options;
  }
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_TRUE(Get("d/f" + std::to_string(i) + ".hhg") == HouseholdFile(103, 2)) << i;
    EXPECT_TRUE(Get("d/f" + std::to_string(i) + ".$HG") == HouseholdFile(102, 2)) << i;
  }
}

// The kept names --check counts are those the conversion finds: in any
// letter case. Its verdict is the conversion's.
TEST_F(NamedFiles, CheckFindsTheKeptNamesInAnyCase) {
  Put("full.hhg", HouseholdFile(102, 2));
  Put("FULL.$hg", "old");
  for (char d = '1'; d <= '9'; ++d) Put(std::string(d % 2 ? "full.$H" : "Full.$h") + d, "old");
  const auto check = Run("convert103", {"--check", "full.hhg"});
  EXPECT_EQ(check.Stdout,
            "full.hhg: cannot be converted (v1.01/1.02, 2 records): no backup name is free: "
            "full.$HG and .$H1 to .$H9 are all taken\n");
  EXPECT_EQ(check.ExitCode, 1);
  EXPECT_EQ(Run("convert103", {"full.hhg"}).ExitCode, 1);
  EXPECT_TRUE(Get("full.hhg") == HouseholdFile(102, 2));
}

// A FILE of its backup's name, or one a link at its backup name leads to,
// is converted (the original taking a kept name): --check says so.
TEST_F(NamedFiles, CheckOfAFileAtItsBackupsNameSaysItWouldConvert) {
  Put("a.$HG", HouseholdFile(102, 2));
  Put("b.hhg", HouseholdFile(102, 3));
  fs::create_symlink("b.hhg", dir / "b.$HG");
  const auto check = Run("convert103", {"--check", "a.$HG", "b.hhg"});
  EXPECT_EQ(check.Stdout,
            "a.$HG: would convert (v1.01/1.02, 2 records)\n"
            "b.hhg: would convert (v1.01/1.02, 3 records)\n");
  EXPECT_EQ(check.ExitCode, 0);
  const auto run = Run("convert103", {"a.$HG", "b.hhg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_TRUE(Get("a.$H1") == HouseholdFile(102, 2));
  EXPECT_TRUE(Get("b.$HG") == HouseholdFile(102, 3));
}

// The converted file without a line on standard output; errors still on
// standard error.
TEST_F(NamedFiles, QuietWritesNoLines) {
  Put("a.hhg", HouseholdFile(102, 3));
  Put("bad.hhg", "x");
  const auto run = Run("convert103", {"-q", "a.hhg", "a.hhg", "bad.hhg"});
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout, "");
  EXPECT_EQ(run.Stderr, "convert103: bad.hhg: Sorry, but bad.hhg is not a v1.01/1.02 file\n");
  EXPECT_TRUE(Get("a.hhg") == HouseholdFile(103, 3));
  EXPECT_TRUE(Get("a.$HG") == HouseholdFile(102, 3));
}

// ---- -o ----

// The converted file goes to FILE; the input is only read, and no backup
// is made. An existing FILE is replaced whole.
TEST_F(NamedFiles, OutputGoesToTheFileAndTheInputStaysAsItIs) {
  Put("old.hhg", HouseholdFile(102, 9));
  chmod((dir / "old.hhg").c_str(), 0444);  // only read
  const auto run = Run("convert103", {"-o", "new.hhg", "old.hhg"});
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stdout,
            "old.hhg: converted from v1.01/1.02 to v1.03, 9 records, written to new.hhg\n");
  EXPECT_TRUE(Get("new.hhg") == HouseholdFile(103, 9));
  EXPECT_TRUE(Get("old.hhg") == HouseholdFile(102, 9));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"old.hhg", "new.hhg"}));

  Put("older.hhg", HouseholdFile(102, 4));
  const auto replaced = Run("convert103", {"--output=new.hhg", "older.hhg"});
  EXPECT_EQ(replaced.ExitCode, 0) << replaced.Stderr;
  EXPECT_TRUE(Get("new.hhg") == HouseholdFile(103, 4));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"old.hhg", "older.hhg", "new.hhg"}));
}

TEST_F(NamedFiles, OutputThatIsTheInputOrNotAFileIsRefused) {
  Put("old.hhg", HouseholdFile(102, 9));
  fs::create_symlink("old.hhg", dir / "same.hhg");
  fs::create_directory(dir / "folder");
  for (const char* output : {"old.hhg", "same.hhg", "folder"}) {
    const auto run = Run("convert103", {"-o", output, "old.hhg"});
    EXPECT_EQ(run.ExitCode, 1) << output;
    EXPECT_EQ(run.Stdout, "") << output;
    EXPECT_EQ(
        run.Stderr.rfind(
            std::string("convert103: ") + output + ": cannot write the converted file there: ", 0),
        0u)
        << run.Stderr;
    EXPECT_TRUE(Get("old.hhg") == HouseholdFile(102, 9));
  }
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"old.hhg", "same.hhg", "folder"}));
  // A file already of the target version: nothing is written.
  Put("new.hhg", HouseholdFile(103, 47));
  const auto already = Run("convert103", {"-o", "out.hhg", "new.hhg"});
  EXPECT_EQ(already.ExitCode, 1);
  EXPECT_EQ(already.Stderr, "convert103: new.hhg: already v1.03: nothing written to out.hhg\n");
  EXPECT_FALSE(fs::exists(dir / "out.hhg"));
}

// Standard output that is the file to convert (appended to, or opened for
// reading and writing) would take the conversion into the input: refused,
// the file as it was.
TEST_F(NamedFiles, StandardOutputThatIsTheInputIsRefused) {
  const char* lines[] = {
      "exec \"$0\" -o - old.hhg >> old.hhg",
      "exec \"$0\" -o - old.hhg 1<> old.hhg",
      "exec \"$0\" -o - - < old.hhg >> old.hhg",
      "exec \"$0\" -o - - < old.hhg 1<> old.hhg",
  };
  for (const char* line : lines) {
    Put("old.hhg", HouseholdFile(102, 9));
    const auto run = Shell(line, "convert103");
    EXPECT_EQ(run.ExitCode, 1) << line;
    EXPECT_EQ(run.Stderr, "convert103: -: standard output is the file to convert\n") << line;
    EXPECT_TRUE(Get("old.hhg") == HouseholdFile(102, 9)) << line;
  }
  EXPECT_EQ(NamesIn(dir.Path), std::set<std::string>{"old.hhg"});
  // Another file appended to is written as asked.
  const auto other = Shell("exec \"$0\" -o - old.hhg >> out.hhg", "convert103");
  EXPECT_EQ(other.ExitCode, 0) << other.Stderr;
  EXPECT_TRUE(Get("out.hhg") == HouseholdFile(103, 9));
}

// From v1.01/1.02 to v1.04 in one line through a pipe, the file untouched.
TEST_F(NamedFiles, StandardInputAndOutputMakeAPipeline) {
  Put("old.hhg", HouseholdFile(102, 30));
  testsupport::PipedRun run;
  run.Program = "/bin/sh";
  run.Args = {"-c", "\"$0\" -o - old.hhg | \"$1\" -o new.hhg -", BinaryPath("convert103"),
              BinaryPath("convert104")};
  run.WorkDir = dir.Path;
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_EQ(run.Stderr, "");
  EXPECT_EQ(run.Stdout, "-: converted from v1.03 to v1.04, 30 records, written to new.hhg\n");
  EXPECT_TRUE(Get("new.hhg") == HouseholdFile(104, 30));
  EXPECT_TRUE(Get("old.hhg") == HouseholdFile(102, 30));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"old.hhg", "new.hhg"}));

  // Standard input that is no household goods file, and a full output.
  testsupport::PipedRun bad;
  bad.Program = BinaryPath("convert103");
  bad.Args = {"-o", "-", "-"};
  bad.Input = "not a household goods file";
  ASSERT_TRUE(testsupport::Run(bad)) << bad.Stderr;
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_EQ(bad.Stdout, "");
  EXPECT_EQ(bad.Stderr, "convert103: -: Sorry, but - is not a v1.01/1.02 file\n");
  testsupport::PipedRun full;
  full.Program = BinaryPath("convert103");
  full.Args = {"-o", "-", "old.hhg"};
  full.WorkDir = dir.Path;
  full.OutputFile = "/dev/full";
  ASSERT_TRUE(testsupport::Run(full)) << full.Stderr;
  EXPECT_EQ(full.ExitCode, 1);
  EXPECT_EQ(full.Stderr, "convert103: write error: No space left on device\n");
}

// A new output takes the input's permission bits without the set-id bits,
// under the umask, as cp makes a new copy; from standard input 0666 under
// the umask, as a shell's redirection makes a file.
TEST_F(NamedFiles, ANewOutputTakesTheInputsModeUnderTheUmask) {
  struct Case {
    mode_t Input;  // 0: standard input
    const char* Umask;
    mode_t Expected;
  };
  const Case cases[] = {{0644, "022", 0644}, {0644, "077", 0600},  {0664, "002", 0664},
                        {0640, "022", 0640}, {04755, "022", 0755}, {02775, "002", 0775},
                        {0, "022", 0644},    {0, "077", 0600},     {0, "002", 0664}};
  Put("in.hhg", HouseholdFile(102, 4));
  for (const Case& c : cases) {
    std::filesystem::remove(dir / "new.hhg");
    const bool fromStdin = c.Input == 0;
    if (!fromStdin) {
      ASSERT_EQ(chmod((dir / "in.hhg").c_str(), c.Input), 0);
    }
    const auto run = Shell(std::string("umask ") + c.Umask + " && exec \"$0\" -o new.hhg " +
                               (fromStdin ? "- < in.hhg" : "in.hhg"),
                           "convert103");
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    EXPECT_EQ(ModeOf("new.hhg"), c.Expected) << std::oct << c.Input << " under umask " << c.Umask;
    EXPECT_TRUE(Get("new.hhg") == HouseholdFile(103, 4));
  }
}

// An output that exists keeps its own mode, whatever the input's and the
// umask, and its owner (a file of another user can be tried as root only).
TEST_F(NamedFiles, AnExistingOutputKeepsItsModeAndOwner) {
  Put("in.hhg", HouseholdFile(102, 4));
  chmod((dir / "in.hhg").c_str(), 0600);
  Put("out.hhg", "old");
  chmod((dir / "out.hhg").c_str(), 0664);
  const uid_t owner = geteuid() == 0 ? 65534 : geteuid();
  const gid_t group = geteuid() == 0 ? 65534 : getegid();
  ASSERT_EQ(chown((dir / "out.hhg").c_str(), owner, group), 0);
  const auto run = Shell("umask 077 && exec \"$0\" -o out.hhg in.hhg", "convert103");
  EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
  EXPECT_TRUE(Get("out.hhg") == HouseholdFile(103, 4));
  struct stat st {};
  ASSERT_EQ(stat((dir / "out.hhg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0664u);
  EXPECT_EQ(st.st_uid, owner);
  EXPECT_EQ(st.st_gid, group);
}

// An empty file has nothing to convert: run after run it is left as it is,
// the same file with the same time, no backup made, and counts as done.
TEST_F(NamedFiles, AnEmptyFileIsLeftAsItIsRunAfterRun) {
  Put("e.hhg", "");
  Put("a.hhg", HouseholdFile(102, 3));
  struct stat before {};
  ASSERT_EQ(stat((dir / "e.hhg").c_str(), &before), 0);
  for (int i = 0; i < 11; ++i) {
    const auto run = Run(i % 2 ? "convert104" : "convert103", {"e.hhg", "a.hhg"});
    EXPECT_EQ(run.ExitCode, 0) << i << run.Stderr;
    EXPECT_EQ(run.Stderr, "") << i;
    EXPECT_EQ(run.Stdout.rfind("e.hhg: empty, left as it is\n", 0), 0u) << i << run.Stdout;
  }
  struct stat after {};
  ASSERT_EQ(stat((dir / "e.hhg").c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
  EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
  EXPECT_EQ(after.st_size, 0);
  // a.hhg was converted by the first two runs only; e.hhg has no backup.
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"e.hhg", "a.hhg", "a.$HG", "a.$H1"}));
  const auto check = Run("convert103", {"--check", "e.hhg"});
  EXPECT_EQ(check.ExitCode, 0);
  EXPECT_EQ(check.Stdout, "e.hhg: empty, left as it is\n");
}

// With -o an empty input is an error and nothing is made, so a pipeline
// whose first stage failed never leaves an empty file.
TEST_F(NamedFiles, AnEmptyInputToAnOutputIsAnErrorAndMakesNothing) {
  Put("e.hhg", "");
  Put("bad.hhg", "not a household goods file");
  const auto named = Run("convert103", {"-o", "new.hhg", "e.hhg"});
  EXPECT_EQ(named.ExitCode, 1);
  EXPECT_EQ(named.Stderr, "convert103: e.hhg: empty: nothing written to new.hhg\n");
  const auto piped =
      Shell("\"$0\" -o - bad.hhg | \"$1\" -o new.hhg -", "convert103", {BinaryPath("convert104")});
  EXPECT_EQ(piped.ExitCode, 1);
  EXPECT_EQ(piped.Stderr,
            "convert103: bad.hhg: Sorry, but bad.hhg is not a v1.01/1.02 file\n"
            "convert104: -: empty: nothing written to new.hhg\n");
  const auto toStdout = Run("convert103", {"-o", "-", "e.hhg"});
  EXPECT_EQ(toStdout.ExitCode, 1);
  EXPECT_EQ(toStdout.Stdout, "");
  EXPECT_EQ(toStdout.Stderr, "convert103: e.hhg: empty: nothing written to standard output\n");
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"e.hhg", "bad.hhg"}));
}

// --check exits as the run would: 0 when every FILE would be converted, is
// already done or is empty, 1 when one would not be converted. Each case
// is checked, then run, in a directory of its own.
TEST_F(NamedFiles, CheckExitsAsTheRunWould) {
  struct Case {
    std::vector<std::pair<std::string, std::string>> Files;
    int Expected;
  };
  const std::string v102 = HouseholdFile(102, 3);
  const std::string v103 = HouseholdFile(103, 3);
  const std::string v104 = HouseholdFile(104, 3);
  const Case cases[] = {
      {{{"a.hhg", v102}}, 0},
      {{{"a.hhg", v103}}, 0},
      {{{"a.hhg", v104}}, 0},
      {{{"a.hhg", ""}}, 0},
      {{{"a.hhg", v102}, {"b.hhg", v103}, {"c.hhg", ""}}, 0},
      {{{"a.hhg", "x"}}, 1},
      {{{"a.hhg", v102}, {"b.hhg", v103}, {"c.hhg", "x"}}, 1},
  };
  for (const Case& c : cases) {
    testsupport::TempDir here;
    std::vector<std::string> names;
    for (const auto& [name, bytes] : c.Files) {
      WriteHostFile(here / name, bytes);
      names.push_back(name);
    }
    for (const bool check : {true, false}) {
      testsupport::PipedRun run;
      run.Program = BinaryPath("convert103");
      run.Args = names;
      if (check) run.Args.insert(run.Args.begin(), "--check");
      run.WorkDir = here.Path;
      ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
      EXPECT_EQ(run.ExitCode, c.Expected) << (check ? "--check " : "") << run.Stdout << run.Stderr;
    }
  }
  // A file this user cannot convert: 1, as the run gives.
  Put("locked.hhg", v102);
  chmod((dir / "locked.hhg").c_str(), 0444);
  EXPECT_EQ(Run("convert103", {"--check", "locked.hhg"}).ExitCode, 1);
  EXPECT_EQ(Run("convert103", {"locked.hhg"}).ExitCode, 1);
  // A file of the version before: 1 for the program after.
  Put("old.hhg", v102);
  EXPECT_EQ(Run("convert104", {"--check", "old.hhg"}).ExitCode, 1);
}

// --check judges each FILE as the run does, the names the run would make
// included: its complaints are the run's, word for word, and so is its
// exit status, for every way FILEs share one backup name.
TEST_F(NamedFiles, CheckJudgesSharedBackupNamesAsTheRunDoes) {
  struct Case {
    std::vector<std::string> Names;
    int Expected;
  };
  const std::vector<std::string> twelve = {"a",   "a.hhg", "a.HHG", "a.Hhg", "a.x",  "a.y",
                                           "a.z", "a.1",   "a.2",   "a.3",   "a.45", "a.HHX"};
  const Case cases[] = {
      {{"a.hhg", "a.HHG"}, 1},
      {{"a", "a.hhg"}, 1},
      {{"a.hhg", "a.HHX"}, 1},
      {{"a.hhg", "a.$HG"}, 1},  // a file named with its old backup
      {{"a.$HG", "a.hhg"}, 1},
      {{"a.hhg", "A.$HG"}, 1},  // the old backup in another letter case is moved away
      {{"a.hhg", "a.hhg", "./a.hhg"}, 0},
      {twelve, 1},
  };
  const std::string v102 = HouseholdFile(102, 3);
  for (const Case& c : cases) {
    std::string what;
    for (const std::string& name : c.Names) what += name + " ";
    testsupport::PipedRun runs[2];
    for (const bool check : {true, false}) {
      testsupport::TempDir here;
      for (const std::string& name : c.Names) WriteHostFile(here / name, v102);
      testsupport::PipedRun& run = runs[check ? 0 : 1];
      run.Program = BinaryPath("convert103");
      run.Args = c.Names;
      if (check) run.Args.insert(run.Args.begin(), "--check");
      run.WorkDir = here.Path;
      ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
    }
    EXPECT_EQ(runs[1].ExitCode, c.Expected) << what << runs[1].Stderr;
    EXPECT_EQ(runs[0].ExitCode, runs[1].ExitCode) << what;
    EXPECT_EQ(runs[0].Stderr, runs[1].Stderr) << what;
    // One line for each FILE the run converts, or would.
    EXPECT_EQ(std::count(runs[0].Stdout.begin(), runs[0].Stdout.end(), '\n'),
              std::count(runs[1].Stdout.begin(), runs[1].Stdout.end(), '\n'))
        << what << runs[0].Stdout << runs[1].Stdout;
  }
  // A file of the new version whose backup name is taken is done, for both.
  Put("a.hhg", v102);
  Put("a.HHG", HouseholdFile(103, 47));
  const auto check = Run("convert103", {"--check", "a.hhg", "a.HHG"});
  EXPECT_EQ(check.ExitCode, 0) << check.Stderr;
  EXPECT_EQ(Run("convert103", {"a.hhg", "a.HHG"}).ExitCode, 0);
}

// A message about the output names the output, as cp names the file it
// could not make.
TEST_F(NamedFiles, AMessageAboutTheOutputNamesTheOutput) {
  Put("a.hhg", HouseholdFile(102, 3));
  Put("plain", "a file");
  const std::pair<const char*, const char*> cases[] = {
      {"nodir/x.hhg", "No such file or directory (run-time error 2)"},
      {"plain/x.hhg", "Not a directory (run-time error 3)"},
  };
  for (const auto& [output, reason] : cases) {
    const auto run = Run("convert103", {"-o", output, "a.hhg"});
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stdout, "");
    EXPECT_EQ(run.Stderr, std::string("convert103: ") + output +
                              ": cannot write the converted file: " + reason + "\n");
  }
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "plain"}));
}

// A standard output that cannot be written says why, and the run fails;
// the file itself is converted all the same.
TEST_F(NamedFiles, AStandardOutputThatCannotBeWrittenSaysWhy) {
  const std::vector<std::vector<std::string>> cases = {
      {"a.hhg"}, {"--check", "a.hhg"}, {"-o", "-", "a.hhg"}, {"--help"}, {"--version"}};
  for (const auto& args : cases) {
    Put("a.hhg", HouseholdFile(102, 3));
    testsupport::PipedRun run;
    run.Program = BinaryPath("convert103");
    run.Args = args;
    run.WorkDir = dir.Path;
    run.OutputFile = "/dev/full";
    ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
    EXPECT_EQ(run.ExitCode, 1) << args.front();
    EXPECT_EQ(run.Stderr, "convert103: write error: No space left on device\n") << args.front();
    if (args.size() == 1 && args.front() == "a.hhg") {
      EXPECT_TRUE(Get("a.hhg") == HouseholdFile(103, 3));
    }
  }
}

}  // namespace
