#include "platform/dos/directory_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/file.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos/bound_file.h"
#include "tests/support/child_run.h"
#include "tests/support/lock_holder.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dos = platform::dos;
using dos::LockResult;

// 0 when another program finds the directory locked, 1 when free.
int LockedElsewhere(const std::string& path) {
  return testsupport::InChild([&] {
    const int other = open(path.c_str(), O_RDONLY | O_DIRECTORY);
    return flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1;
  });
}

// Only one holder of a directory's lock at a time.
TEST(LockDirectory, IsExclusiveBetweenPrograms) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  dos::OwnedFd lock;
  ASSERT_EQ(dos::LockDirectory(lock, d.Value), LockResult::Taken);
  EXPECT_EQ(LockedElsewhere(dir.Path), 0);
}

// A lock let go is free for other programs; a lock locks its directory only.
TEST(LockDirectory, LetGoItIsFreeAndTakenAgainOnlyForItsDirectory) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "a");
  std::filesystem::create_directory(dir / "b");
  const dos::OwnedFd a(dos::OpenDirectory(dir / "a"));
  const dos::OwnedFd b(dos::OpenDirectory(dir / "b"));
  for (int round = 0; round < 2; ++round) {
    dos::OwnedFd lock;
    ASSERT_EQ(dos::LockDirectory(lock, a.Value), LockResult::Taken);
    EXPECT_EQ(LockedElsewhere(dir / "a"), 0) << "round " << round;
    EXPECT_EQ(LockedElsewhere(dir / "b"), 1) << "round " << round;
    lock.Reset();
    EXPECT_EQ(LockedElsewhere(dir / "a"), 1) << "round " << round;
  }
  dos::OwnedFd lock;
  ASSERT_EQ(dos::LockDirectory(lock, b.Value), LockResult::Taken);
  EXPECT_EQ(LockedElsewhere(dir / "a"), 1);
  EXPECT_EQ(LockedElsewhere(dir / "b"), 0);
  // Unlock lets it go with the open kept; LockAgain takes it back.
  dos::Unlock(lock);
  EXPECT_EQ(LockedElsewhere(dir / "b"), 1);
  ASSERT_EQ(dos::LockAgain(lock), LockResult::Taken);
  EXPECT_EQ(LockedElsewhere(dir / "b"), 0);
}

// A lock another program holds is waited for on the wait's clock, told
// once, and given up at the bound or when the wait says so; one let go
// meanwhile is taken. No lock stays behind a wait that failed.
TEST(LockDirectory, AHeldLockIsWaitedForABoundedTimeAndToldOnce) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  testsupport::LockHolder holder;
  ASSERT_TRUE(holder.Hold(dir.Path));
  struct Case {
    const char* Name;
    int GiveUpAfter;  // pauses; -1 never
    int LetGoAfter;   // pauses; -1 never
    LockResult Expected;
    std::uint64_t Waited;  // on the wait's clock
  };
  const Case cases[] = {
      {"held throughout", -1, -1, LockResult::TimedOut, 1000},
      {"given up", 3, -1, LockResult::GivenUp, 150},
      {"let go meanwhile", -1, 4, LockResult::Taken, 200},
  };
  for (const Case& c : cases) {
    if (holder.Child < 0) {
      ASSERT_TRUE(holder.Hold(dir.Path));
    }
    std::vector<bool> told;
    std::uint64_t clock = 0;
    int pauses = 0;
    dos::LockWait wait;
    wait.BoundMs = 1000;
    wait.Waiting = [&](bool waiting) { told.push_back(waiting); };
    wait.Now = [&] { return clock; };
    wait.Pause = [&](int ms) {
      clock += static_cast<std::uint64_t>(ms);
      ++pauses;
      if (pauses == c.LetGoAfter) holder.LetGo();
      return pauses != c.GiveUpAfter;
    };
    dos::OwnedFd lock;
    EXPECT_EQ(dos::LockDirectory(lock, d.Value, wait), c.Expected) << c.Name;
    EXPECT_EQ(told, (std::vector<bool>{true, false})) << c.Name;
    EXPECT_EQ(clock, c.Waited) << c.Name;
    EXPECT_EQ(lock.Value >= 0, c.Expected == LockResult::Taken) << c.Name;
  }
}

// A free lock is taken at once, with nothing told.
TEST(LockDirectory, AFreeLockIsTakenWithoutAWord) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  int told = 0;
  dos::LockWait wait;
  wait.Waiting = [&](bool) { ++told; };
  dos::OwnedFd lock;
  EXPECT_EQ(dos::LockDirectory(lock, d.Value, wait), LockResult::Taken);
  EXPECT_EQ(told, 0);
}

// HHG_LOCK_WAIT sets the bound in seconds; anything else leaves 10 s.
TEST(LockDirectory, TheBoundComesFromTheEnvironment) {
  struct Case {
    const char* Value;  // nullptr: unset
    int Ms;
  };
  const Case cases[] = {{nullptr, 10000},  {"", 10000},     {"2", 2000},   {"0.25", 250},
                        {"0", 0},          {"-1", 10000},   {"x", 10000},  {"3s", 10000},
                        {"3600", 3600000}, {"3601", 10000}, {"nan", 10000}};
  for (const Case& c : cases) {
    if (c.Value == nullptr) {
      unsetenv("HHG_LOCK_WAIT");
    } else {
      setenv("HHG_LOCK_WAIT", c.Value, 1);
    }
    EXPECT_EQ(dos::LockWaitMs(), c.Ms) << (c.Value == nullptr ? "unset" : c.Value);
  }
  unsetenv("HHG_LOCK_WAIT");
}

}  // namespace
