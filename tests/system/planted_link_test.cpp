// An existing -o FILE that is a symbolic link another user planted in a
// shared sticky directory: the real convert103, run as the superuser, does
// not follow it (whatever fs.protected_symlinks says), and follows the
// links the kernel's rule for protected links would follow.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "tests/support/binary_path.h"
#include "tests/support/child_run.h"
#include "tests/support/goods_records.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HouseholdFile;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

// Serves as user id and as group id, for the directory's owner and for the child that plants the
// link.
constexpr uid_t kOther = 65534;

TEST(PlantedLink, AnotherUsersLinkInAStickyDirectoryIsNotFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs a second user";
  struct Case {
    const char* What;
    mode_t DirectoryMode;
    uid_t DirectoryOwner;
    uid_t LinkOwner;
    bool Followed;
  };
  // A link is refused only when three things hold together: the directory is sticky and writable
  // by others, the link's owner is not the caller, and that owner does not own the directory
  // either. The first row meets all three; each later row breaks exactly one of them and so must
  // be followed.
  const Case cases[] = {
      {"another user's link, sticky directory", 01777, 0, kOther, false},
      {"the caller's link, sticky directory", 01777, 0, 0, true},
      {"another user's link, directory not sticky", 00777, 0, kOther, true},
      {"the link's owner owns the sticky directory", 01777, kOther, kOther, true},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    WriteHostFile(dir / "x.hhg", HouseholdFile(102, 4));
    const std::string secret = dir / "secret";
    WriteHostFile(secret, "the superuser's secret");
    const std::string shared = dir / "shared";
    // The umask cuts the mode given to mkdir, so the exact mode, sticky bit included, is set by
    // chmod afterwards.
    ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
    ASSERT_EQ(chown(shared.c_str(), c.DirectoryOwner, c.DirectoryOwner), 0);
    ASSERT_EQ(chmod(shared.c_str(), c.DirectoryMode), 0);
    // The child that becomes the other user needs search permission here to reach the shared
    // directory below.
    chmod(dir.Path.c_str(), 0755);
    const std::string link = shared + "/out.hhg";
    ASSERT_EQ(testsupport::InChild([&] {
                // The group goes first: once the user id is given up, the process may no longer
                // change its group. A link owner of 0 skips this, and the link is made as the
                // superuser.
                if (c.LinkOwner != 0 && (setgid(c.LinkOwner) != 0 || setuid(c.LinkOwner) != 0)) {
                  return 40;
                }
                return symlink(secret.c_str(), link.c_str()) == 0 ? 0 : 41;
              }),
              0)
        << c.What;
    testsupport::PipedRun run;
    run.Program = testsupport::BinaryPath("convert103");
    run.Args = {"-o", "shared/out.hhg", "x.hhg"};
    run.WorkDir = dir.Path;
    ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
    // Writing through the link lands in its target, so the secret's contents tell whether it was
    // followed.
    if (c.Followed) {
      EXPECT_EQ(run.ExitCode, 0) << c.What << ": " << run.Stderr;
      EXPECT_TRUE(ReadHostFile(secret) == HouseholdFile(103, 4)) << c.What;
    } else {
      EXPECT_EQ(run.ExitCode, 1) << c.What;
      EXPECT_EQ(run.Stderr,
                "convert103: shared/out.hhg: cannot write the converted file there: another "
                "user's link in a directory others may write: not followed\n");
      EXPECT_EQ(ReadHostFile(secret), "the superuser's secret");
    }
    // Holds for both outcomes: even a followed link is written through, not replaced by a regular
    // file of its name.
    EXPECT_TRUE(fs::is_symlink(link)) << c.What;
  }
}

}  // namespace
