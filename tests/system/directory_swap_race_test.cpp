// The real convert104 over a path whose directory another user keeps
// swapping with a link to a directory of someone else's, while the runs
// go on: whatever moment the swap falls on, nothing in the other directory
// is ever created, moved or changed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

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

// Writes bytes to name in the directory open as dir, anew.
void PutAt(int dir, const std::string& name, const std::string& bytes) {
  unlinkat(dir, name.c_str(), 0);
  const int fd = openat(dir, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  close(fd);
}

TEST(DirectorySwapRace, NothingOutsideTheNamedDirectoryIsTouched) {
  testsupport::TempDir dir;
  const std::string mine = HouseholdFile(103, 40);
  // The other directory's files, which no run may convert (a path that
  // meant them when it was bound would convert them rightly): a file of
  // another version, and its backup.
  const std::string theirs = HouseholdFile(102, 7, 99);
  const std::string theirBackup = "their own backup";
  WriteHostFile(dir / "victim/a.hhg", theirs);
  WriteHostFile(dir / "victim/a.$HG", theirBackup);
  fs::create_directories(dir / "atk/sub");
  fs::create_directory_symlink("../victim", dir / "atk/lnk");
  const int real = open((dir / "atk/sub").c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(real, 0);
  const std::set<std::string> victimNames = NamesIn(dir / "victim");

  // The swapper: atk/sub and the link atk/lnk change places, over and over,
  // each state held for a random time of up to a run's length, so runs both
  // start in the real directory and meet a swap while they go on.
  const pid_t swapper = fork();
  ASSERT_GE(swapper, 0);
  if (swapper == 0) {
    const int atk = open((dir / "atk").c_str(), O_PATH | O_DIRECTORY);
    unsigned seed = 7;
    for (;;) {
      renameat2(atk, "sub", atk, "lnk", RENAME_EXCHANGE);
      seed = seed * 1103515245u + 12345u;
      const struct timespec pause = {0, static_cast<long>((seed >> 8) % 2000) * 1000};
      nanosleep(&pause, nullptr);
    }
  }

  constexpr int kRuns = 300;
  int changedOutside = 0;
  int converted = 0;
  const std::string program = testsupport::BinaryPath("convert104");
  for (int run = 0; run < kRuns; ++run) {
    PutAt(real, "a.hhg", mine);
    unlinkat(real, "a.$HG", 0);
    const pid_t child = testsupport::Spawn(program, {dir / "atk/sub/a.hhg"}, dir.Path);
    if (testsupport::WaitExit(child) == 0) ++converted;
    const bool same = NamesIn(dir / "victim") == victimNames &&
                      ReadHostFile(dir / "victim/a.hhg") == theirs &&
                      ReadHostFile(dir / "victim/a.$HG") == theirBackup;
    if (!same) {
      if (++changedOutside <= 3) {
        std::string names;
        for (const std::string& name : NamesIn(dir / "victim")) names += " " + name;
        ADD_FAILURE() << "run " << run << " left in the other directory:" << names;
      }
      fs::remove_all(dir / "victim");
      WriteHostFile(dir / "victim/a.hhg", theirs);
      WriteHostFile(dir / "victim/a.$HG", theirBackup);
    }
  }
  kill(swapper, SIGKILL);
  waitpid(swapper, nullptr, 0);
  close(real);
  std::printf("swap race: %d runs, %d converted, %d changed the other directory\n", kRuns,
              converted, changedOutside);
  EXPECT_EQ(changedOutside, 0);
  EXPECT_GT(converted, 0) << "no run got through: the race says nothing";
}

}  // namespace
