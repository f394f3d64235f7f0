#include "platform/dos/new_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/errors.h"
#include "tests/support/child_run.h"
#include "tests/support/new_file_ways.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dos = platform::dos;
namespace fs = std::filesystem;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

void Create(int directory, dos::NewFile& n, const std::string& bytes) {
  ASSERT_EQ(dos::CreateNewFile(n, directory, "home.hhg", 1), dos::kOk);
  ASSERT_EQ(dos::WriteBlock(n.Out, bytes.data(), static_cast<std::uint32_t>(bytes.size())),
            bytes.size());
}

using testsupport::NewFileTest;

// Nobody but its maker may read a new file with a name while it is being
// made, whatever the umask. One without a name nobody can open, so it takes
// the mode it is to end with at once, under the umask and never a set-id bit.
// Once named, both ways end with that mode (the umask of its making).
TEST_P(NewFileTest, ANewFileIsPrivateWhileItIsMade) {
  struct Case {
    mode_t Final;
    mode_t Umask;
    mode_t Unnamed;
  };
  const Case cases[] = {
      {0600, 0, 0600}, {0644, 0, 0644}, {0664, 022, 0644}, {0644, 077, 0600}, {04755, 0, 0755}};
  for (const Case& c : cases) {
    const mode_t saved = umask(c.Umask);
    dos::NewFile n;
    const int code = dos::CreateNewFile(n, directory.Value, "home.hhg", 1, c.Final);
    umask(saved);
    ASSERT_EQ(code, dos::kOk);
    struct stat st {};
    ASSERT_EQ(fstat(n.Out.Fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, GetParam().RefuseUnnamed ? 0600u : c.Unnamed)
        << std::oct << c.Final << " umask " << c.Umask;
    ASSERT_EQ(dos::NameNewFile(n, "HOME.HHG"), dos::kOk);
    ASSERT_EQ(stat((dir / "HOME.HHG").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, c.Unnamed) << "named: " << std::oct << c.Final;
    fs::remove(dir / "HOME.HHG");
  }
}

// A hidden name found taken is a half-made file left there (by a program
// that was killed, or one still at work): noted, never erased or reused.
TEST_P(NewFileTest, AHiddenNameFoundTakenIsNotedAndLeftAlone) {
  WriteHostFile(dir / ".home.$$$", "half made");
  WriteHostFile(dir / "home.hhg", "old");
  struct Case {
    const char* What;
    bool Replace;
  };
  for (const Case c : {Case{"a new name", false}, Case{"a replacement", true}}) {
    dos::NewFile n;
    Create(directory.Value, n, "contents");
    if (c.Replace) {
      dos::BoundFile target;
      ASSERT_EQ(dos::BindHostPath(target, dir / "home.hhg"), dos::kOk);
      ASSERT_EQ(dos::ReplaceBoundFile(n, target), dos::kOk);
    } else {
      ASSERT_EQ(dos::NameNewFile(n, "HOME.$HG"), dos::kOk);
    }
    // The unnamed way takes a hidden name only for a replacement.
    const bool tookHidden = GetParam().RefuseUnnamed || c.Replace;
    EXPECT_EQ(n.Leftover, tookHidden ? ".home.$$$" : "") << c.What;
    EXPECT_EQ(ReadHostFile(dir / ".home.$$$"), "half made") << c.What;
  }
  EXPECT_EQ(testsupport::NamesIn(dir.Path),
            (std::set<std::string>{".home.$$$", "home.hhg", "HOME.$HG"}));
}

TEST_P(NewFileTest, ANewFileAppearsOnlyUnderItsNameWhenComplete) {
  dos::NewFile n;
  Create(directory.Value, n, "contents");
  if (GetParam().RefuseUnnamed) {
    EXPECT_EQ(testsupport::NamesIn(dir.Path), std::set<std::string>{".home.$$$"});
  } else {
    EXPECT_TRUE(testsupport::NamesIn(dir.Path).empty());
  }
  ASSERT_EQ(dos::NameNewFile(n, "HOME.$HG"), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "HOME.$HG"), "contents");
  EXPECT_EQ(testsupport::NamesIn(dir.Path), std::set<std::string>{"HOME.$HG"});
}

// Whatever has a name already (a file, a link to a file outside) is never
// opened, followed or overwritten: a new file takes the next name.
TEST_P(NewFileTest, NamesThatExistAreNeverOpenedOrOverwritten) {
  WriteHostFile(dir / ".home.$$$", "a user's own file");
  WriteHostFile(dir / "outside/victim", "victim");
  fs::create_symlink(dir / "outside/victim", dir / ".home.$$$1");
  fs::create_symlink(dir / "outside/victim", dir / "HOME.$HG");
  WriteHostFile(dir / "home.hhg", "old");
  dos::NewFile n;
  Create(directory.Value, n, "new");
  EXPECT_EQ(dos::NameNewFile(n, "HOME.$HG"), dos::kFileExists);
  Create(directory.Value, n, "new");
  dos::BoundFile target;
  ASSERT_EQ(dos::BindHostPath(target, dir / "home.hhg"), dos::kOk);
  ASSERT_EQ(dos::ReplaceBoundFile(n, target), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "home.hhg"), "new");
  EXPECT_EQ(ReadHostFile(dir / ".home.$$$"), "a user's own file");
  EXPECT_EQ(ReadHostFile(dir / "outside/victim"), "victim");
  EXPECT_TRUE(fs::is_symlink(dir / ".home.$$$1"));
  EXPECT_TRUE(fs::is_symlink(dir / "HOME.$HG"));
  EXPECT_EQ(testsupport::NamesIn(dir.Path),
            (std::set<std::string>{".home.$$$", ".home.$$$1", "HOME.$HG", "home.hhg", "outside"}));
}

// The replacement keeps the file's mode and refuses, touching nothing, when
// the path has come to name another file.
TEST_P(NewFileTest, TheReplacementKeepsTheModeAndRefusesAnotherFile) {
  WriteHostFile(dir / "home.hhg", "old");
  chmod((dir / "home.hhg").c_str(), 0640);
  dos::BoundFile target;
  ASSERT_EQ(dos::BindHostPath(target, dir / "home.hhg"), dos::kOk);
  dos::NewFile n;
  Create(directory.Value, n, "new");
  ASSERT_EQ(dos::ReplaceBoundFile(n, target), dos::kOk);
  struct stat st {};
  ASSERT_EQ(stat((dir / "home.hhg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  ASSERT_EQ(dos::BindHostPath(target, dir / "home.hhg"), dos::kOk);
  WriteHostFile(dir / "other", "another file");
  fs::rename(dir / "other", dir / "home.hhg");
  Create(directory.Value, n, "newer");
  EXPECT_EQ(dos::ReplaceBoundFile(n, target), dos::kFileNotFound);
  EXPECT_EQ(ReadHostFile(dir / "home.hhg"), "another file");
  EXPECT_EQ(testsupport::NamesIn(dir.Path), std::set<std::string>{"home.hhg"});
}

TEST_P(NewFileTest, ADiscardedFileLeavesNothing) {
  dos::NewFile n;
  Create(directory.Value, n, "half");
  dos::DiscardNewFile(n);
  EXPECT_TRUE(testsupport::NamesIn(dir.Path).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileTest, testsupport::kNewFileWays, testsupport::NewFileWayName);

TEST(RenameExclusive, NeverReplaces) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  WriteHostFile(dir / "a", "a");
  WriteHostFile(dir / "b", "b");
  EXPECT_EQ(dos::RenameExclusiveAt(d.Value, "a", "b"), dos::kFileExists);
  EXPECT_EQ(ReadHostFile(dir / "b"), "b");
  EXPECT_EQ(dos::RenameExclusiveAt(d.Value, "a", "c"), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "c"), "a");
  EXPECT_FALSE(fs::exists(dir / "a"));
}

}  // namespace
