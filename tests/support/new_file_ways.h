#pragma once
// Both ways the replacement code makes a new file: unnamed, and under a
// fresh hidden name where the file system refuses unnamed files. A test
// fixture that runs each test both ways in a temporary directory, opened
// as the steps open it.
#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/dos/new_file.h"
#include "tests/support/temp_dir.h"

namespace testsupport {

struct NewFileCase {
  const char* Name;
  bool RefuseUnnamed;
};

inline void PrintTo(const NewFileCase& c, std::ostream* os) { *os << c.Name; }

class NewFileTest : public testing::TestWithParam<NewFileCase> {
 protected:
  TempDir dir;
  platform::dos::OwnedFd directory;
  void SetUp() override {
    platform::dos::RefuseUnnamedFiles = GetParam().RefuseUnnamed;
    directory.Reset(platform::dos::OpenDirectory(dir.Path));
    ASSERT_GE(directory.Value, 0);
  }
  void TearDown() override { platform::dos::RefuseUnnamedFiles = false; }
};

inline const auto kNewFileWays = testing::Values(
    NewFileCase{"Unnamed", false}, NewFileCase{"HiddenNameWhereUnnamedIsRefused", true});

inline std::string NewFileWayName(const testing::TestParamInfo<NewFileCase>& param) {
  return param.param.Name;
}

}  // namespace testsupport
