// The real convert103 over a large file that another program truncates at
// a random moment of the run: a backup, when there is one, is the whole
// original, never a prefix of it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <random>
#include <set>
#include <string>
#include <thread>

#include "tests/support/binary_path.h"
#include "tests/support/goods_records.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::HouseholdFile;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

TEST(ChangedWhileConverting, ABackupIsTheWholeOriginalOrAbsent) {
  testsupport::TempDir dir;
  const std::string original = HouseholdFile(102, 100000);
  const std::string program = testsupport::BinaryPath("convert103");
  // An undisturbed run tells how long the truncations have to spread over.
  WriteHostFile(dir / "a.hhg", original);
  const auto begun = Clock::now();
  ASSERT_EQ(testsupport::WaitExit(testsupport::Spawn(program, {"a.hhg"}, dir.Path)), 0);
  const long span =
      std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun).count();
  ASSERT_TRUE(ReadHostFile(dir / "a.$HG") == original);

  std::mt19937 rng(2024);
  constexpr int kTrials = 60;
  const std::size_t half = original.size() / 2 / 94 * 94;
  int whole = 0, absent = 0, before = 0, left = 0, partial = 0;
  for (int trial = 0; trial < kTrials; ++trial) {
    fs::remove(dir / "a.$HG");
    WriteHostFile(dir / "a.hhg", original);
    const pid_t child = testsupport::Spawn(program, {"a.hhg"}, dir.Path);
    const long delay = static_cast<long>(rng() % static_cast<unsigned>(span + 1));
    const struct timespec pause = {delay / 1000000, (delay % 1000000) * 1000};
    nanosleep(&pause, nullptr);
    ASSERT_EQ(truncate((dir / "a.hhg").c_str(), static_cast<off_t>(half)), 0);
    testsupport::WaitExit(child);
    const std::string backup = fs::exists(dir / "a.$HG") ? ReadHostFile(dir / "a.$HG") : "";
    if (!fs::exists(dir / "a.$HG")) {
      ++absent;
    } else if (backup == original) {
      ++whole;
    } else if (backup == original.substr(0, half) &&
               fs::file_size(dir / "a.hhg") == half / 94 * 114) {
      ++before;  // truncated before the run bound it: the run converted the half
    } else if (backup == original.substr(0, half) && ReadHostFile(dir / "a.hhg") == backup) {
      // Truncated while the run bound it: the check before the rename saw
      // the file's times move, and left it as the backup holds it.
      ++left;
    } else {
      ++partial;
    }
  }
  std::printf(
      "truncated while converting: %d trials over %ld us, %d whole backups, %d without "
      "a backup, %d of a file truncated before it was bound, %d left as bound, %d partial "
      "backups\n",
      kTrials, span, whole, absent, before, left, partial);
  EXPECT_EQ(partial, 0);
}

// Another program replaces the file while the run waits for the lock of
// the backup's directory (held here, as a run converting there holds it):
// the file is reported as replaced, and left as the other program left it.
TEST(ChangedWhileConverting, AFileReplacedWhileTheRunWaitsIsReportedAsReplaced) {
  testsupport::TempDir dir;
  WriteHostFile(dir / "a.hhg", HouseholdFile(102, 5));
  const int lock = open(dir.Path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(lock, 0);
  ASSERT_EQ(flock(lock, LOCK_EX), 0);
  const std::string output = dir / "out.txt";
  const pid_t child =
      testsupport::Spawn(testsupport::BinaryPath("convert103"), {"a.hhg"}, dir.Path, output);
  const auto deadline = Clock::now() + std::chrono::seconds(10);
  const std::string waiting =
      "convert103: a.hhg: waiting for another program that holds the directory's lock\n";
  while (ReadHostFile(output) != waiting && Clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(ReadHostFile(output), waiting);
  WriteHostFile(dir / "new", HouseholdFile(102, 2));
  fs::rename(dir / "new", dir / "a.hhg");
  close(lock);
  EXPECT_EQ(testsupport::WaitExit(child), 1);
  EXPECT_EQ(ReadHostFile(output),
            waiting +
                "convert103: a.hhg: cannot read the file: it was replaced or moved by another "
                "program (run-time error 2)\n");
  EXPECT_TRUE(ReadHostFile(dir / "a.hhg") == HouseholdFile(102, 2));
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "out.txt"}));
}

}  // namespace
