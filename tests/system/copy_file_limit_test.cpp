// CopyFile in a child process under a file-size limit: a destination that
// takes fewer bytes than were read.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "convert/file_services.h"
#include "tests/support/child_run.h"
#include "tests/support/temp_dir.h"

namespace {

using namespace convert;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;
namespace fs = std::filesystem;

class CopyFileTest : public testing::Test {
 protected:
  testsupport::TempDir dir;
  std::unique_ptr<testsupport::ScopedCwd> cwd;
  void SetUp() override { cwd = std::make_unique<testsupport::ScopedCwd>(dir.Path); }
};

// A destination that takes fewer bytes than were read (here a file-size
// limit) gives four and leaves no half-written copy, wherever the limit
// falls: in the last blocks still in the file's buffer, at the first or a
// later write of a full buffer, or right at a buffer's end. A limit the
// copy just fits is no short write.
TEST_F(CopyFileTest, ShortWriteGivesFourAndLeavesNoCopy) {
  struct Case {
    std::size_t Size;
    rlim_t Limit;
    std::uint8_t Code;
  };
  constexpr std::size_t kFileBuffer = 256 * 1024;
  const Case cases[] = {{10000, 4096 + 100, kCopyShortWrite},
                        {600000, 100000, kCopyShortWrite},
                        {600000, 300000, kCopyShortWrite},
                        {600000, kFileBuffer, kCopyShortWrite},
                        {600000, 2 * kFileBuffer + 1, kCopyShortWrite},
                        {600000, 600000, kCopied}};
  for (const bool refused : {false, true}) {
    for (const Case& c : cases) {
      std::string bytes(c.Size, '\0');
      for (std::size_t i = 0; i < c.Size; ++i) bytes[i] = static_cast<char>(i * 13 + i / 4096);
      WriteHostFile(dir / "SOURCE.HHG", bytes);
      const int code = testsupport::InChild([&c, refused] {
        RefuseKernelCopy = refused;  // the buffered copy, as where the kernel refuses
        std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limit = {c.Limit, c.Limit};
        setrlimit(RLIMIT_FSIZE, &limit);
        return int(CopyFile("SOURCE.HHG", "COPY.$HG"));
      });
      ASSERT_NE(code, -1) << c.Limit << " refused " << refused;
      EXPECT_EQ(code, c.Code) << c.Limit << " refused " << refused;
      if (c.Code == kCopied) {
        EXPECT_TRUE(ReadHostFile(dir / "COPY.$HG") == bytes) << c.Limit << " refused " << refused;
      } else {
        EXPECT_FALSE(fs::exists(dir / "COPY.$HG")) << c.Limit << " refused " << refused;
      }
      EXPECT_TRUE(ReadHostFile(dir / "SOURCE.HHG") == bytes) << c.Limit << " refused " << refused;
      fs::remove(dir / "COPY.$HG");
    }
  }
}

}  // namespace
