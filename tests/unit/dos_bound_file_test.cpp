#include "platform/dos/bound_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/dos/errors.h"
#include "platform/dos/new_file.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dos = platform::dos;
namespace fs = std::filesystem;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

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
  ASSERT_EQ(dos::CreateNewFile(n, b.Directory.Value, b.Name, 1), dos::kOk);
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
  EXPECT_EQ(dos::NamedDirectoryOf(b), int(b.Directory.Value));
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

// The kernel's rule for protected links, whatever the system's setting: a
// link in a sticky directory that others may write is followed only when
// it is the caller's or its owner owns the directory.
TEST(MayFollowLink, OnlyWhereTheProtectedLinksRuleWouldFollow) {
  struct Case {
    uid_t LinkOwner;
    mode_t DirectoryMode;
    uid_t DirectoryOwner;
    bool Followed;
  };
  constexpr uid_t kCaller = 0;
  constexpr uid_t kOther = 65534;
  const Case cases[] = {
      {kOther, 01777, kCaller, false},  // another user's link in /tmp-like directory
      {kOther, 01777, 1000, false},     // ... owned by a third user
      {kCaller, 01777, 1000, true},     // the caller's own link
      {kOther, 01777, kOther, true},    // the link's owner owns the directory
      {kOther, 00777, kCaller, true},   // not sticky
      {kOther, 01775, kCaller, true},   // not writable by others
  };
  for (const Case& c : cases) {
    struct stat link {};
    struct stat directory {};
    link.st_mode = S_IFLNK | 0777;
    link.st_uid = c.LinkOwner;
    directory.st_mode = S_IFDIR | c.DirectoryMode;
    directory.st_uid = c.DirectoryOwner;
    EXPECT_EQ(dos::MayFollowLink(link, directory, kCaller), c.Followed)
        << "link of " << c.LinkOwner << " in a directory " << std::oct << c.DirectoryMode
        << std::dec << " of " << c.DirectoryOwner;
  }
}

// Names that lead to an open descriptor rather than to a file, however they
// get there; a file and a link to it are files.
TEST(ThroughDescriptorLink, TellsADescriptorsNameFromAFilesName) {
  testsupport::TempDir dir;
  WriteHostFile(dir / "a.hhg", "data");
  fs::create_symlink(dir / "a.hhg", dir / "to_file");
  fs::create_symlink("/dev/stdin", dir / "to_stdin");
  fs::create_symlink("/dev/fd", dir / "fds");
  const int fd = open((dir / "a.hhg").c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(fd, 0);
  const std::string n = std::to_string(fd);
  struct Case {
    std::string Path;
    bool Descriptor;
  };
  const Case cases[] = {
      {dir / "a.hhg", false},
      {dir / "to_file", false},
      {"/proc/self/status", false},  // /proc/self is a plain link
      {"/dev/fd/" + n, true},
      {"/proc/self/fd/" + n, true},
      {"/proc/" + std::to_string(getpid()) + "/fd/" + n, true},
      {dir / ("fds/" + n), true},
  };
  for (const Case& c : cases) EXPECT_EQ(dos::ThroughDescriptorLink(c.Path), c.Descriptor) << c.Path;
  close(fd);
}

// The one check before a rename: the name must still mean the file, its
// size and times those it was bound with.
TEST(CheckBeforeReplacing, TellsAWriteFromAReplacementFromNothing) {
  testsupport::TempDir dir;
  const std::string path = dir / "a.hhg";
  struct Case {
    const char* What;
    void (*Change)(const std::string& path);
    dos::BoundState Expected;
  };
  const Case cases[] = {
      {"nothing", [](const std::string&) {}, dos::BoundState::AsBound},
      {"a write of the same size",
       [](const std::string& p) {
         const int fd = open(p.c_str(), O_WRONLY | O_CLOEXEC);
         ASSERT_EQ(pwrite(fd, "X", 1, 0), 1);
         close(fd);
       },
       dos::BoundState::Changed},
      {"replaced",
       [](const std::string& p) {
         WriteHostFile(p + ".new", "other");
         fs::rename(p + ".new", p);
       },
       dos::BoundState::Replaced},
  };
  for (const Case& c : cases) {
    WriteHostFile(path, "0123456789");
    // Times the change cannot share with the binding.
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), past, 0), 0);
    dos::BoundFile b;
    ASSERT_EQ(dos::BindHostPath(b, path), dos::kOk);
    c.Change(path);
    EXPECT_EQ(dos::CheckBeforeReplacing(b), c.Expected) << c.What;
  }
}

}  // namespace
