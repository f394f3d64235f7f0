#include "platform/dos/replace.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/dos/errors.h"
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
                        {"HOME.HHG", ".", "HOME.HHG"}};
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

// Both ways of making a new file: unnamed, and under a fresh hidden name
// where the file system refuses unnamed files.
struct NewFileCase {
  const char* Name;
  bool RefuseUnnamed;
};

void PrintTo(const NewFileCase& c, std::ostream* os) { *os << c.Name; }

class NewFileTest : public testing::TestWithParam<NewFileCase> {
 protected:
  testsupport::TempDir dir;
  void SetUp() override { dos::RefuseUnnamedFiles = GetParam().RefuseUnnamed; }
  void TearDown() override { dos::RefuseUnnamedFiles = false; }

  void Create(dos::NewFile& n, const std::string& bytes) {
    ASSERT_EQ(dos::CreateNewFile(n, dir.Path, "home.hhg", 1), dos::kOk);
    ASSERT_EQ(dos::WriteBlock(n.Out, bytes.data(), static_cast<std::uint32_t>(bytes.size())),
              bytes.size());
  }
};

TEST_P(NewFileTest, ANewFileAppearsOnlyUnderItsNameWhenComplete) {
  dos::NewFile n;
  Create(n, "contents");
  if (GetParam().RefuseUnnamed) {
    EXPECT_EQ(testsupport::NamesIn(dir.Path), std::set<std::string>{".home.$$$"});
  } else {
    EXPECT_TRUE(testsupport::NamesIn(dir.Path).empty());
  }
  ASSERT_EQ(dos::NameNewFile(n, dir / "HOME.$HG"), dos::kOk);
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
  Create(n, "new");
  EXPECT_EQ(dos::NameNewFile(n, dir / "HOME.$HG"), dos::kFileExists);
  Create(n, "new");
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
  Create(n, "new");
  ASSERT_EQ(dos::ReplaceBoundFile(n, target), dos::kOk);
  struct stat st {};
  ASSERT_EQ(stat((dir / "home.hhg").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);

  ASSERT_EQ(dos::BindHostPath(target, dir / "home.hhg"), dos::kOk);
  WriteHostFile(dir / "other", "another file");
  fs::rename(dir / "other", dir / "home.hhg");
  Create(n, "newer");
  EXPECT_EQ(dos::ReplaceBoundFile(n, target), dos::kFileNotFound);
  EXPECT_EQ(ReadHostFile(dir / "home.hhg"), "another file");
  EXPECT_EQ(testsupport::NamesIn(dir.Path), std::set<std::string>{"home.hhg"});
}

TEST_P(NewFileTest, ADiscardedFileLeavesNothing) {
  dos::NewFile n;
  Create(n, "half");
  dos::DiscardNewFile(n);
  EXPECT_TRUE(testsupport::NamesIn(dir.Path).empty());
}

INSTANTIATE_TEST_SUITE_P(Ways, NewFileTest,
                         testing::Values(NewFileCase{"Unnamed", false},
                                         NewFileCase{"HiddenNameWhereUnnamedIsRefused", true}),
                         [](const testing::TestParamInfo<NewFileCase>& param) {
                           return std::string(param.param.Name);
                         });

TEST(RenameExclusive, NeverReplaces) {
  testsupport::TempDir dir;
  WriteHostFile(dir / "a", "a");
  WriteHostFile(dir / "b", "b");
  EXPECT_EQ(dos::RenameExclusive(dir / "a", dir / "b"), dos::kFileExists);
  EXPECT_EQ(ReadHostFile(dir / "b"), "b");
  EXPECT_EQ(dos::RenameExclusive(dir / "a", dir / "c"), dos::kOk);
  EXPECT_EQ(ReadHostFile(dir / "c"), "a");
  EXPECT_FALSE(fs::exists(dir / "a"));
}

}  // namespace
