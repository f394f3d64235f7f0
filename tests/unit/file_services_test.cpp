#include "convert/file_services.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/dos/errors.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace convert;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;
namespace fs = std::filesystem;

TEST(PathPartsTest, NameAndExtensionSplitTheDosWay) {
  struct Case {
    const char* Path;
    const char* Name;
    const char* Ext;
  };
  const Case cases[] = {
      {"C:\\DATA\\HOME.HHG", "HOME", "HHG"},
      {"HOME.HHG", "HOME", "HHG"},
      {"A.B.C", "A", "B.C"},                 // the extension starts at the first dot
      {"C:\\DATA\\HOME", "HOME", ""},        // no extension
      {"HOME.", "HOME", "."},                // only the dot
      {"C:HOME.HHG", "HOME", "HHG"},         // a drive without a directory
      {"C:\\A.B\\HOME.HHG", "HOME", "HHG"},  // a dot in a directory is not the extension
      {"C:\\A.B\\HOME", "HOME", ""},
      {"LONGFILENAME.HHGX", "LONGFILE", "HHG"},
      {"C:\\DATA\\", "", ""},
      {".HHG", "", "HHG"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(View(NameOfPath(c.Path)), c.Name) << c.Path;
    EXPECT_EQ(View(ExtOfPath(c.Path)), c.Ext) << c.Path;
  }
}

class CopyFileTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::ScopedCwd> cwd;
  void SetUp() override { cwd = std::make_unique<testsupport::ScopedCwd>(dir.Path); }
};

// Inside the kernel, and through the buffers where the kernel refuses.
TEST_F(CopyFileTest, CopiesByteForByteAcrossManyBuffers) {
  for (const bool refused : {false, true}) {
    RefuseKernelCopy = refused;
    for (std::size_t size :
         {std::size_t{0}, std::size_t{2048}, std::size_t{5000}, std::size_t{600000}}) {
      std::string bytes(size, '\0');
      for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 + 3 + i / 5000);
      WriteHostFile(dir / "SOURCE.HHG", bytes);
      EXPECT_EQ(CopyFile("SOURCE.HHG", "COPY.$HG"), kCopied) << size;
      EXPECT_TRUE(ReadHostFile(dir / "COPY.$HG") == bytes) << size << " refused " << refused;
      fs::remove(dir / "COPY.$HG");
    }
  }
  RefuseKernelCopy = false;
}

// The destination is made anew or not at all: an existing file, or a link
// to a file elsewhere, is left as it is.
TEST_F(CopyFileTest, AnExistingDestinationIsNeverOpenedOrReplaced) {
  WriteHostFile(dir / "SOURCE.HHG", "new");
  WriteHostFile(dir / "COPY.$HG", "old");
  WriteHostFile(dir / "elsewhere/victim", "victim");
  fs::create_symlink(dir / "elsewhere/victim", dir / "LINK.$HG");
  EXPECT_EQ(CopyFile("SOURCE.HHG", "COPY.$HG"), kCopyNoDestination);
  EXPECT_EQ(CopyFile("SOURCE.HHG", "LINK.$HG"), kCopyNoDestination);
  EXPECT_EQ(ReadHostFile(dir / "COPY.$HG"), "old");
  EXPECT_EQ(ReadHostFile(dir / "elsewhere/victim"), "victim");
}

TEST_F(CopyFileTest, EqualNamesGiveOneAndOpenNothing) {
  // The source does not even exist: nothing is opened to find that out.
  EXPECT_EQ(CopyFile("MISSING.HHG", "MISSING.HHG"), kCopySameName);
  EXPECT_FALSE(fs::exists(dir / "MISSING.HHG"));
}

TEST_F(CopyFileTest, SourceThatFailsToOpenGivesTwo) {
  EXPECT_EQ(CopyFile("MISSING.HHG", "COPY.$HG"), kCopyNoSource);
  WriteHostFile(dir / "RO.HHG", "data");
  chmod((dir / "RO.HHG").c_str(), 0444);
  EXPECT_EQ(CopyFile("RO.HHG", "COPY.$HG"), kCopyNoSource);
  EXPECT_FALSE(fs::exists(dir / "COPY.$HG"));
}

TEST_F(CopyFileTest, DestinationThatCannotBeCreatedGivesThree) {
  WriteHostFile(dir / "SOURCE.HHG", "data");
  fs::create_directory(dir / "SUB");
  EXPECT_EQ(CopyFile("SOURCE.HHG", "NODIR\\COPY.$HG"), kCopyNoDestination);
  EXPECT_EQ(CopyFile("SOURCE.HHG", "SUB"), kCopyNoDestination);
}

// Names that differ only in letter case are different names, but they name
// the same file: creating the destination would empty the source.
TEST_F(CopyFileTest, AnotherNameOfTheSourceIsNeverCreatedAnew) {
  WriteHostFile(dir / "SOURCE.HHG", "precious");
  EXPECT_EQ(CopyFile("SOURCE.HHG", "source.hhg"), kCopyNoDestination);
  EXPECT_EQ(CopyFile("SOURCE.HHG", ".\\SOURCE.HHG"), kCopyNoDestination);
  EXPECT_EQ(ReadHostFile(dir / "SOURCE.HHG"), "precious");
}

// The copy of a bound file holds exactly the bytes that were bound: a
// source whose size or last write has changed since is not copied (5) and
// leaves nothing; a destination that cannot be made says why.
TEST_F(CopyFileTest, ABoundSourceChangedSinceItWasBoundIsNotCopied) {
  struct Case {
    const char* Name;
    void (*Change)(const std::string& path);
    std::uint8_t Code;
  };
  const Case cases[] = {
      {"unchanged", [](const std::string&) {}, kCopied},
      {"grown", [](const std::string& p) { WriteHostFile(p, std::string(5000, 'b')); },
       kCopySourceChanged},
      {"truncated", [](const std::string& p) { EXPECT_EQ(truncate(p.c_str(), 100), 0); },
       kCopySourceChanged},
      {"rewritten",
       [](const std::string& p) {
         const struct timespec times[2] = {{0, UTIME_OMIT}, {1, 0}};
         utimensat(AT_FDCWD, p.c_str(), times, 0);
       },
       kCopySourceChanged},
  };
  const platform::dos::OwnedFd here(platform::dos::OpenDirectory(dir.Path));
  for (const Case& c : cases) {
    WriteHostFile(dir / "SOURCE.HHG", std::string(4000, 'a'));
    platform::dos::BoundFile source;
    ASSERT_EQ(platform::dos::BindHostPath(source, dir / "SOURCE.HHG"), platform::dos::kOk);
    c.Change(dir / "SOURCE.HHG");
    const CopyReport report = CopyBoundFile(source, here.Value, "COPY.$HG");
    EXPECT_EQ(report.Code, c.Code) << c.Name;
    EXPECT_EQ(fs::exists(dir / "COPY.$HG"), c.Code == kCopied) << c.Name;
    EXPECT_EQ(testsupport::NamesIn(dir.Path).size(), c.Code == kCopied ? 2u : 1u) << c.Name;
    fs::remove(dir / "COPY.$HG");
  }
  WriteHostFile(dir / "COPY.$HG", "taken");
  platform::dos::BoundFile source;
  ASSERT_EQ(platform::dos::BindHostPath(source, dir / "SOURCE.HHG"), platform::dos::kOk);
  const CopyReport taken = CopyBoundFile(source, here.Value, "COPY.$HG");
  EXPECT_EQ(taken.Code, kCopyNoDestination);
  EXPECT_EQ(taken.Error, EEXIST);
  const platform::dos::OwnedFd proc(platform::dos::OpenDirectory("/proc/self"));
  const CopyReport refused = CopyBoundFile(source, proc.Value, "COPY.$HG");
  EXPECT_EQ(refused.Code, kCopyNoDestination);
  EXPECT_NE(refused.Error, 0);
}

}  // namespace
