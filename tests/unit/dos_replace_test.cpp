#include "platform/dos/replace.h"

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

TEST(HostPathParts, DirectoryAndName) {
  struct Case {
    const char* Path;
    const char* Directory;
    const char* Name;
  };
  const Case cases[] = {{"/tmp/w/HOME.HHG", "/tmp/w", "HOME.HHG"},
                        {"/HOME.HHG", "/", "HOME.HHG"},
                        {"/tmp/w/a\\b", "/tmp/w", "a\\b"},  // a backslash is part of a host name
                        {"HOME.HHG", ".", "HOME.HHG"},
                        {"w/sub/HOME.HHG", "w/sub", "HOME.HHG"},
                        {"w//HOME.HHG", "w/", "HOME.HHG"},
                        {"w/", "w", ""},
                        {"/", "/", ""},
                        {"", ".", ""}};
  for (const Case& c : cases) {
    EXPECT_EQ(dos::HostDirectoryOf(c.Path), c.Directory) << c.Path;
    EXPECT_EQ(dos::HostNameOf(c.Path), c.Name) << c.Path;
  }
}

class BoundFileTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
};

// A link is bound to the file it leads to; once the path names another file
// (replaced, or moved away) the binding no longer opens.
TEST_F(BoundFileTest, TheBindingFollowsLinksAndRefusesAnotherFile) {
  WriteHostFile(dir / "real.hhg", "real");
  fs::create_symlink(dir / "real.hhg", dir / "link.hhg");
  dos::BoundFile b;
  ASSERT_EQ(dos::BindHostPath(b, dir / "link.hhg"), dos::kOk);
  EXPECT_EQ(b.HostPath, fs::canonical(dir / "real.hhg").string());
  dos::File f;
  EXPECT_EQ(dos::OpenBound(f, b, 1), dos::kOk);
  dos::Close(f);

  WriteHostFile(dir / "other.hhg", "other");
  fs::rename(dir / "other.hhg", dir / "real.hhg");
  EXPECT_FALSE(dos::StillBound(b));
  EXPECT_EQ(dos::OpenBound(f, b, 1), dos::kFileNotFound);

  ASSERT_EQ(dos::BindHostPath(b, dir / "real.hhg"), dos::kOk);
  fs::rename(dir / "real.hhg", dir / "moved.hhg");
  EXPECT_EQ(dos::OpenBound(f, b, 1), dos::kFileNotFound);
  EXPECT_EQ(dos::BindHostPath(b, dir / "missing.hhg"), dos::kFileNotFound);
}

// The directory a file was bound in is the one every later step works in:
// when the path's directory is swapped for a link to another directory
// (as another user who owns a directory on the path may do), the file is
// still opened and replaced in its own directory, and the other directory
// is never touched.
TEST_F(BoundFileTest, TheBoundDirectoryStaysWhenThePathIsSwappedForALink) {
  WriteHostFile(dir / "atk/sub/a.hhg", "the user's file");
  WriteHostFile(dir / "victim/a.hhg", "another user's file");
  dos::BoundFile b;
  ASSERT_EQ(dos::BindHostPath(b, dir / "atk/sub/a.hhg"), dos::kOk);
  fs::rename(dir / "atk/sub", dir / "atk/moved");
  fs::create_directory_symlink(dir / "victim", dir / "atk/sub");

  EXPECT_TRUE(dos::StillBound(b));
  dos::File f;
  ASSERT_EQ(dos::OpenBound(f, b, 1), dos::kOk);
  char bytes[32] = {};
  EXPECT_EQ(dos::ReadBlock(f, bytes, sizeof bytes), 15u);
  EXPECT_EQ(std::string(bytes), "the user's file");
  dos::Close(f);
  dos::NewFile n;
  ASSERT_EQ(dos::CreateNewFile(n, b.Directory, b.Name, 1), dos::kOk);
  ASSERT_EQ(dos::WriteBlock(n.Out, "new", 3), 3u);
  ASSERT_EQ(dos::ReplaceBoundFile(n, b), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "atk/moved/a.hhg"), "new");
  EXPECT_EQ(ReadHostFile(dir / "victim/a.hhg"), "another user's file");
  EXPECT_EQ(testsupport::NamesIn(dir / "victim"), std::set<std::string>{"a.hhg"});
}

// A path whose last name is a link keeps the link's directory for the
// backup beside it; otherwise the file's own directory serves.
TEST_F(BoundFileTest, ALinkKeepsTheDirectoryItIsNamedIn) {
  WriteHostFile(dir / "data/real.hhg", "real");
  fs::create_symlink(dir / "data/real.hhg", dir / "link.hhg");
  dos::BoundFile b;
  ASSERT_EQ(dos::BindHostPath(b, dir / "link.hhg"), dos::kOk);
  EXPECT_EQ(b.NamedIn, dir.Path);
  struct stat st {};
  ASSERT_EQ(fstatat(dos::NamedDirectoryOf(b), "link.hhg", &st, AT_SYMLINK_NOFOLLOW), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(dos::BindHostPath(b, dir / "data/real.hhg"), dos::kOk);
  EXPECT_EQ(dos::NamedDirectoryOf(b), int(b.Directory));
}

// However the path is spelled, the binding has the real path; the path's
// own directory is kept for later bindings only when no link is on the way.
TEST_F(BoundFileTest, EverySpellingOfAPathBindsTheRealPath) {
  WriteHostFile(dir / "data/sub/home.hhg", "home");
  fs::create_directory_symlink(dir / "data", dir / "linked");
  const std::string real = fs::canonical(dir / "data/sub/home.hhg").string();
  struct Case {
    std::string Path;
    bool Plain;
  };
  const testsupport::ScopedCwd cwd(dir / "data");
  const Case cases[] = {{"sub/home.hhg", true},
                        {"./sub//home.hhg", true},
                        {"sub/../sub/home.hhg", true},
                        {dir / "data/sub/home.hhg", true},
                        {"../linked/sub/home.hhg", false},
                        {dir / "linked/sub/home.hhg", false}};
  for (const Case& c : cases) {
    dos::BoundFile b;
    ASSERT_EQ(dos::BindHostPath(b, c.Path), dos::kOk) << c.Path;
    EXPECT_EQ(b.HostPath, real) << c.Path;
    EXPECT_EQ(b.Plain, c.Plain) << c.Path;
    EXPECT_TRUE(dos::StillBound(b)) << c.Path;
  }
}

// A directory held from a plain binding binds the other files of that
// directory without looking the directory up again; a link there is left
// to the general binding.
TEST_F(BoundFileTest, AHeldDirectoryBindsItsOtherFiles) {
  WriteHostFile(dir / "a.hhg", "a");
  WriteHostFile(dir / "b.hhg", "b");
  fs::create_symlink(dir / "a.hhg", dir / "link.hhg");
  dos::BoundFile first;
  ASSERT_EQ(dos::BindHostPath(first, dir / "a.hhg"), dos::kOk);
  ASSERT_TRUE(first.Plain);
  const std::string realDir = dos::HostDirectoryOf(first.HostPath);
  dos::BoundFile second;
  ASSERT_EQ(dos::BindInDirectory(second, std::move(first.Directory), realDir, dir / "b.hhg"),
            dos::kOk);
  EXPECT_EQ(second.HostPath, fs::canonical(dir / "b.hhg").string());
  dos::File f;
  ASSERT_EQ(dos::OpenBound(f, second, 1), dos::kOk);
  char byte = 0;
  EXPECT_EQ(dos::ReadBlock(f, &byte, 1), 1u);
  EXPECT_EQ(byte, 'b');
  dos::Close(f);

  dos::BoundFile viaLink;
  EXPECT_EQ(dos::BindInDirectory(viaLink, std::move(second.Directory), realDir, dir / "link.hhg"),
            dos::kFileNotFound);
  EXPECT_FALSE(dos::IsBound(viaLink));
  ASSERT_EQ(dos::BindHostPath(viaLink, dir / "link.hhg"), dos::kOk);
  EXPECT_FALSE(viaLink.Plain);
  EXPECT_EQ(viaLink.HostPath, fs::canonical(dir / "a.hhg").string());
}

using testsupport::NewFileTest;

// Nobody but its maker may read a new file with a name while it is being
// made, whatever the umask. One without a name nobody can open, so it takes
// the mode it is to end with at once, under the umask and never a set-id bit.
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
    const int code = dos::CreateNewFile(n, directory, "home.hhg", 1, c.Final);
    umask(saved);
    ASSERT_EQ(code, dos::kOk);
    struct stat st {};
    ASSERT_EQ(fstat(n.Out.Fd, &st), 0);
    EXPECT_EQ(st.st_mode & 07777, GetParam().RefuseUnnamed ? 0600u : c.Unnamed)
        << std::oct << c.Final << " umask " << c.Umask;
    dos::DiscardNewFile(n);
  }
}

TEST_P(NewFileTest, ANewFileAppearsOnlyUnderItsNameWhenComplete) {
  dos::NewFile n;
  Create(directory, n, "contents");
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
  Create(directory, n, "new");
  EXPECT_EQ(dos::NameNewFile(n, "HOME.$HG"), dos::kFileExists);
  Create(directory, n, "new");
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
  Create(directory, n, "new");
  ASSERT_EQ(dos::ReplaceBoundFile(n, target), dos::kOk);
  struct stat st {};
  ASSERT_EQ(stat((dir / "home.hhg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  ASSERT_EQ(dos::BindHostPath(target, dir / "home.hhg"), dos::kOk);
  WriteHostFile(dir / "other", "another file");
  fs::rename(dir / "other", dir / "home.hhg");
  Create(directory, n, "newer");
  EXPECT_EQ(dos::ReplaceBoundFile(n, target), dos::kFileNotFound);
  EXPECT_EQ(ReadHostFile(dir / "home.hhg"), "another file");
  EXPECT_EQ(testsupport::NamesIn(dir.Path), std::set<std::string>{"home.hhg"});
}

TEST_P(NewFileTest, ADiscardedFileLeavesNothing) {
  dos::NewFile n;
  Create(directory, n, "half");
  dos::DiscardNewFile(n);
  EXPECT_TRUE(testsupport::NamesIn(dir.Path).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileTest, testsupport::kNewFileWays, testsupport::NewFileWayName);

TEST(RenameExclusive, NeverReplaces) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  WriteHostFile(dir / "a", "a");
  WriteHostFile(dir / "b", "b");
  EXPECT_EQ(dos::RenameExclusiveAt(d, "a", "b"), dos::kFileExists);
  EXPECT_EQ(ReadHostFile(dir / "b"), "b");
  EXPECT_EQ(dos::RenameExclusiveAt(d, "a", "c"), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "c"), "a");
  EXPECT_FALSE(fs::exists(dir / "a"));
}

// Names are found whatever their letter case; a name that exists as it is
// is found as it is.
// Another program's change is seen at once, the program's own are kept.
TEST(BackupEntriesNamed, FindsNamesIgnoringCase) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  for (const char* name : {"home.$h1", "HOME.$HG", "home.$hg"}) WriteHostFile(dir / name, "");
  const std::vector<std::string> names{"HOME.$HG", "HOME.$H1", "HOME.$H2", "HOME.$H3"};
  EXPECT_EQ(dos::BackupEntriesNamed(d, names),
            (std::vector<std::string>{"HOME.$HG", "home.$h1", "", ""}));
  WriteHostFile(dir / "Home.$H2", "");
  EXPECT_EQ(dos::RenameExclusiveAt(d, "HOME.$HG", "HOME.$H3"), dos::kOk);
  EXPECT_EQ(dos::BackupEntriesNamed(d, names),
            (std::vector<std::string>{"home.$hg", "home.$h1", "Home.$H2", "HOME.$H3"}));
  EXPECT_EQ(dos::RenameExclusiveAt(d, "home.$hg", "x"), dos::kOk);
  fs::remove(dir / "home.$h1");
  EXPECT_EQ(dos::BackupEntriesNamed(d, names),
            (std::vector<std::string>{"", "", "Home.$H2", "HOME.$H3"}));
}

// A replacement over a backup's name keeps the listing of the directory
// true, and another program's change after it is seen; the hidden name the
// replacement passed through is never among the names found.
TEST(BackupEntriesNamed, StaysTrueAcrossAReplacement) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  WriteHostFile(dir / "HOME.$HG", "old");
  const std::vector<std::string> names{"HOME.$HG", "HOME.$H1"};
  EXPECT_EQ(dos::BackupEntriesNamed(d, names), (std::vector<std::string>{"HOME.$HG", ""}));
  dos::BoundFile b;
  ASSERT_EQ(dos::BindHostPath(b, dir / "HOME.$HG"), dos::kOk);
  dos::NewFile n;
  ASSERT_EQ(dos::CreateNewFile(n, b.Directory, b.Name, 1), dos::kOk);
  ASSERT_EQ(dos::WriteBlock(n.Out, "new", 3), 3u);
  ASSERT_EQ(dos::ReplaceBoundFile(n, b), dos::kOk);
  EXPECT_EQ(dos::BackupEntriesNamed(d, names), (std::vector<std::string>{"HOME.$HG", ""}));
  WriteHostFile(dir / "home.$h1", "another program's");
  EXPECT_EQ(dos::BackupEntriesNamed(d, names), (std::vector<std::string>{"HOME.$HG", "home.$h1"}));
  EXPECT_EQ(testsupport::NamesIn(dir.Path), (std::set<std::string>{"HOME.$HG", "home.$h1"}));
}

// Only one holder of a directory's lock at a time.
TEST(LockDirectory, IsExclusiveBetweenPrograms) {
  testsupport::TempDir dir;
  const dos::OwnedFd d(dos::OpenDirectory(dir.Path));
  const dos::OwnedFd lock(dos::LockDirectory(d));
  ASSERT_GE(lock, 0);
  const int code = testsupport::InChild([&] {
    const int other = open(dir.Path.c_str(), O_RDONLY | O_DIRECTORY);
    return flock(other, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK ? 0 : 1;
  });
  EXPECT_EQ(code, 0);
}

// A lock let go is free for other programs; its open, kept for the next
// lock, locks that directory only.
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
    dos::OwnedFd lock(dos::LockDirectory(a));
    ASSERT_GE(lock, 0);
    EXPECT_EQ(lockedElsewhere(dir / "a"), 0) << "round " << round;
    EXPECT_EQ(lockedElsewhere(dir / "b"), 1) << "round " << round;
    dos::UnlockDirectory(lock);
    EXPECT_LT(lock, 0);
    EXPECT_EQ(lockedElsewhere(dir / "a"), 1) << "round " << round;
  }
  dos::OwnedFd lock(dos::LockDirectory(b));
  ASSERT_GE(lock, 0);
  EXPECT_EQ(lockedElsewhere(dir / "a"), 1);
  EXPECT_EQ(lockedElsewhere(dir / "b"), 0);
  dos::UnlockDirectory(lock);
  EXPECT_EQ(lockedElsewhere(dir / "b"), 1);
}

}  // namespace
