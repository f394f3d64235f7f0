// A run that runs out of descriptors says so with the system's reason, at
// whatever step it ran out, and leaves the file whole.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "program/named_files.h"
#include "tests/support/child_run.h"
#include "tests/support/goods_records.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::HouseholdFile;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

TEST(OutOfDescriptors, EachRefusalGivesTheSystemsReason) {
  testsupport::TempDir dir;
  const std::string err = dir.Path + ".err";
  const std::string original = HouseholdFile(102, 5);
  int toldTooMany = 0;
  // With 0 to 11 descriptors free the run runs out at each of its opens in
  // turn (the directory, the file, the backup, the new file).
  for (int free = 0; free < 12; ++free) {
    WriteHostFile(dir / "a.hhg", original);
    const int code = testsupport::InChild([&] {
      if (chdir(dir.Path.c_str()) != 0) return 40;
      const int out = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (out < 0 || dup2(out, STDERR_FILENO) < 0) return 41;
      const int null = open("/dev/null", O_WRONLY);
      if (null < 0 || dup2(null, STDOUT_FILENO) < 0) return 42;
      const struct rlimit limit = {64, 64};
      if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return 43;
      int last = -1;
      while (true) {
        const int fd = dup(STDIN_FILENO);
        if (fd < 0) break;
        last = fd;
      }
      for (int i = 0; i < free && last - i > 2; ++i) close(last - i);
      return program::ConvertNamedFiles(testsupport::kPair103, {"a.hhg"}, "convert103");
    });
    const std::string said = ReadHostFile(err);
    if (code == 0) continue;
    EXPECT_EQ(code, 1) << free << " free: " << said;
    EXPECT_NE(said.find("Too many open files"), std::string::npos) << free << " free: " << said;
    EXPECT_EQ(said.find("Invalid argument"), std::string::npos) << said;
    toldTooMany += said.find("Too many open files") != std::string::npos ? 1 : 0;
    const std::string now = ReadHostFile(dir / "a.hhg");
    EXPECT_TRUE(now == original || now == HouseholdFile(103, 5)) << free << " free";
    std::remove((dir / "a.$HG").c_str());
  }
  EXPECT_GT(toldTooMany, 0);
  std::remove(err.c_str());
}

}  // namespace
