// A directory whose lock another program holds, end to end: the run over
// named files says so once, waits a bounded time, gives that file up and
// goes on with the next; the lock's holder may be this user or another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <string>

#include "tests/support/binary_path.h"
#include "tests/support/goods_records.h"
#include "tests/support/lock_holder.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::HouseholdFile;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

constexpr uid_t kOtherUser = 65534;

TEST(LockedDirectory, AFileOfALockedDirectoryIsGivenUpAfterTheWaitAndTheNextConverted) {
  struct Case {
    const char* Name;
    uid_t Holder;
  };
  const Case cases[] = {{"this user", static_cast<uid_t>(-1)}, {"another user", kOtherUser}};
  for (const Case& c : cases) {
    if (c.Holder != static_cast<uid_t>(-1) && geteuid() != 0) {
      std::printf("[ SKIPPED  ] %s: needs a second user\n", c.Name);
      continue;
    }
    testsupport::TempDir dir;
    chmod(dir.Path.c_str(), 0755);
    WriteHostFile(dir / "d/a.hhg", HouseholdFile(102, 3));
    WriteHostFile(dir / "e/b.hhg", HouseholdFile(102, 4));
    chmod((dir / "d").c_str(), 0755);
    testsupport::LockHolder holder;
    ASSERT_TRUE(holder.Hold(dir / "d", c.Holder)) << c.Name;
    testsupport::PipedRun run;
    run.Program = "/bin/sh";
    run.Args = {"-c", "HHG_LOCK_WAIT=0.5 exec \"$0\" d/a.hhg e/b.hhg",
                testsupport::BinaryPath("convert103")};
    run.WorkDir = dir.Path;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.ExitCode, 1) << c.Name;
    EXPECT_EQ(run.Stderr,
              "convert103: d/a.hhg: waiting for another program that holds the directory's lock\n"
              "convert103: d/a.hhg: another program still holds the directory's lock; not "
              "converted\n")
        << c.Name;
    EXPECT_EQ(run.Stdout,
              "e/b.hhg: converted from v1.01/1.02 to v1.03, 4 records, backup e/b.$HG\n")
        << c.Name;
    EXPECT_TRUE(ReadHostFile(dir / "d/a.hhg") == HouseholdFile(102, 3)) << c.Name;
    EXPECT_EQ(NamesIn(dir / "d"), std::set<std::string>{"a.hhg"}) << c.Name;
    EXPECT_TRUE(ReadHostFile(dir / "e/b.hhg") == HouseholdFile(103, 4)) << c.Name;
    // The bound, and not much more.
    EXPECT_GE(seconds, 0.5) << c.Name;
    EXPECT_LT(seconds, 5.0) << c.Name;
  }
}

}  // namespace
