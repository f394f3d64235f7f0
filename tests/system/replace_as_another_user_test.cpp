// The replacement made by another user than the file's owner, in a child
// process that becomes that user (as root only).
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/dos/errors.h"
#include "platform/dos/new_file.h"
#include "tests/support/child_run.h"
#include "tests/support/new_file_ways.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dos = platform::dos;
using testsupport::WriteHostFile;

using testsupport::NewFileTest;

// A user who may not give the replacement away keeps the file's group where
// it is one of theirs, and the set-user and set-group bits go with the owner
// and group they were meant for; a group that is not the file's gets no
// access.
TEST_P(NewFileTest, AReplacementTheUserCannotGiveAwayDropsTheSetIdBits) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a second user";
  constexpr uid_t kUser = 65534;
  struct Case {
    gid_t FileGroup;
    mode_t Expected;
  };
  constexpr gid_t kUsersGroup = 1234;  // a further group of the user's
  const Case cases[] = {{0, 0707}, {kUsersGroup, 02777}};
  chmod(dir.Path.c_str(), 0777);
  for (const Case& c : cases) {
    WriteHostFile(dir / "home.hhg", "old");
    ASSERT_EQ(chown((dir / "home.hhg").c_str(), 0, c.FileGroup), 0);
    ASSERT_EQ(chmod((dir / "home.hhg").c_str(), 06777), 0);
    const int code = testsupport::InChild([this] {
      const gid_t groups[] = {kUsersGroup};
      if (setgroups(1, groups) != 0 || setgid(kUser) != 0 || setuid(kUser) != 0) return 40;
      dos::BoundFile target;
      dos::NewFile n;
      if (dos::BindHostPath(target, dir / "home.hhg") != dos::kOk) return 41;
      if (dos::CreateNewFile(n, directory.Value, "home.hhg", 1) != dos::kOk) return 42;
      return dos::ReplaceBoundFile(n, target) == dos::kOk ? 0 : 43;
    });
    ASSERT_EQ(code, 0);
    struct stat st {};
    ASSERT_EQ(stat((dir / "home.hhg").c_str(), &st), 0);
    EXPECT_EQ(st.st_uid, kUser);
    EXPECT_EQ(st.st_gid, c.FileGroup == kUsersGroup ? kUsersGroup : kUser);
    EXPECT_EQ(st.st_mode & 07777, c.Expected) << "file group " << c.FileGroup;
  }
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileTest, testsupport::kNewFileWays, testsupport::NewFileWayName);

}  // namespace
