#include "platform/standard_descriptors.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>
#include <string>

#include "tests/support/child_run.h"
#include "tests/support/temp_dir.h"

namespace {

// What went wrong in the child, by exit code.
constexpr int kFine = 0;
constexpr int kRefused = 1;
constexpr int kNotNull = 10;      // + the descriptor: not on the null device
constexpr int kWrongMode = 20;    // + the descriptor: usable in the mode of its use
constexpr int kChanged = 30;      // + the descriptor: an open one was replaced
constexpr int kNumberTaken = 40;  // a file opened next took a standard number
constexpr int kLeftClosed = 50;   // + the descriptor: still closed after a failure

bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// In a child: closes the descriptors, opens the standard ones and checks
// each of 0 to 2 and the number the next file gets.
int CloseThenOpen(const std::set<int>& closed, const std::string& anyFile) {
  return testsupport::InChild([&] {
    struct stat before[3]{}, null{};
    for (int fd = 0; fd <= 2; ++fd) fstat(fd, &before[fd]);
    stat("/dev/null", &null);
    for (const int fd : closed) close(fd);
    if (!platform::OpenStandardDescriptors()) return kRefused;
    for (int fd = 0; fd <= 2; ++fd) {
      struct stat now {};
      if (fstat(fd, &now) != 0) return kLeftClosed + fd;
      if (closed.count(fd) == 0) {
        if (!SameFile(now, before[fd])) return kChanged + fd;
        continue;
      }
      if (!S_ISCHR(now.st_mode) || now.st_rdev != null.st_rdev) return kNotNull + fd;
      const int mode = fcntl(fd, F_GETFL) & O_ACCMODE;
      if (mode != (fd == 0 ? O_WRONLY : O_RDONLY)) return kWrongMode + fd;
    }
    if (open(anyFile.c_str(), O_RDWR) <= 2) return kNumberTaken;
    return kFine;
  });
}

TEST(StandardDescriptors, EachClosedOneIsOpenedOnTheNullDeviceInTheContraryMode) {
  testsupport::TempDir dir;
  testsupport::WriteHostFile(dir / "a.hhg", "bytes");
  for (const std::set<int>& closed :
       std::set<std::set<int>>{{}, {0}, {1}, {2}, {0, 2}, {0, 1}, {1, 2}, {0, 1, 2}}) {
    std::string name;
    for (const int fd : closed) name += std::to_string(fd) + " ";
    EXPECT_EQ(CloseThenOpen(closed, dir / "a.hhg"), kFine) << "closed: " << name;
  }
}

// Without a null device the call says so, and the program is to end.
TEST(StandardDescriptors, WithoutTheNullDeviceItFails) {
  const int code = testsupport::InChild([] {
    close(0);
    close(2);
    return platform::OpenStandardDescriptors("/no/such/null") ? kFine : kRefused;
  });
  EXPECT_EQ(code, kRefused);
  const int allOpen = testsupport::InChild(
      [] { return platform::OpenStandardDescriptors("/no/such/null") ? kFine : kRefused; });
  EXPECT_EQ(allOpen, kFine) << "with nothing closed, nothing is opened";
}

}  // namespace
