#include "platform/dos/directory_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "platform/dos/bound_file.h"
#include "tests/support/child_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dos = platform::dos;

// Only one holder of a directory's lock at a time.
TEST(LockDirectory, IsExclusiveBetweenPrograms) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  const dos::OwnedFd lock = dos::LockDirectory(d.Value);
  ASSERT_GE(lock.Value, 0);
  const int code = testsupport::InChild([&] {
    const int other = open(dir.Path.c_str(), O_RDONLY | O_DIRECTORY);
    return flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

// A lock let go is free for other programs; a lock locks its directory only.
TEST(LockDirectory, LetGoItIsFreeAndTakenAgainOnlyForItsDirectory) {
  testsupport::TempDir dir;
  std::filesystem::create_directory(dir / "a");
  std::filesystem::create_directory(dir / "b");
  const dos::OwnedFd a(dos::OpenDirectory(dir / "a"));
  const dos::OwnedFd b(dos::OpenDirectory(dir / "b"));
  // 0 when another program finds the directory locked, 1 when free.
  const auto lockedElsewhere = [&](const std::string& path) {
    return testsupport::InChild([&] {
      const int other = open(path.c_str(), O_RDONLY | O_DIRECTORY);
      return flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1;
    });
  };
  for (int round = 0; round < 2; ++round) {
    dos::OwnedFd lock = dos::LockDirectory(a.Value);
    ASSERT_GE(lock.Value, 0);
    EXPECT_EQ(lockedElsewhere(dir / "a"), 0) << "round " << round;
    EXPECT_EQ(lockedElsewhere(dir / "b"), 1) << "round " << round;
    lock.Reset();
    EXPECT_LT(lock.Value, 0);
    EXPECT_EQ(lockedElsewhere(dir / "a"), 1) << "round " << round;
  }
  dos::OwnedFd lock = dos::LockDirectory(b.Value);
  ASSERT_GE(lock.Value, 0);
  EXPECT_EQ(lockedElsewhere(dir / "a"), 1);
  EXPECT_EQ(lockedElsewhere(dir / "b"), 0);
  lock.Reset();
  EXPECT_EQ(lockedElsewhere(dir / "b"), 1);
}

}  // namespace
