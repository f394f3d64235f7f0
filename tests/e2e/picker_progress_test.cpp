// The picker on a slow directory, end to end: while the first listing is
// read the terminal already shows the window with the blinking "Reading
// files" notice, not a blank or an old screen. The directory reads are
// slowed by a preloaded library, those of the listed directory alone.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/e2e/harness.h"
#include "tests/support/binary_path.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::BinaryPath;

// ASan wants its runtime first among the preloaded libraries; the slowing
// library comes first here, which is harmless.
std::string AsanOptions() {
  const char* own = std::getenv("ASAN_OPTIONS");
  std::string options = own ? std::string(own) + ":" : std::string();
  return "ASAN_OPTIONS=" + options + "verify_asan_link_order=0";
}

TEST(PickerProgress, ReadingFilesIsOnTheTerminalWhileASlowDirectoryIsRead) {
  testsupport::TempDir work;
  for (const char* name : {"A.HHG", "B.HHG", "C.HHG", "D.HHG", "E.HHG", "F.HHG"}) {
    testsupport::WriteHostFile(work / name, std::string(100, 'x'));
  }
  e2e::Options options;
  options.Program = BinaryPath("convert103");
  options.WorkDir = work.Path;
  const std::string shim = BinaryPath("libhhg_slow_readdir.so");
  ASSERT_TRUE(fs::exists(options.Program)) << options.Program << " is not built";
  ASSERT_TRUE(fs::exists(shim)) << shim << " is not built";
  // Nine entry reads ("." and ".." too, and the end) of 300 ms each.
  options.Env = {"LD_PRELOAD=" + shim, "HHG_SLOW_DIR=" + fs::canonical(work.Path).string(),
                 "HHG_SLOW_READDIR_MS=300", AsanOptions()};

  e2e::Session s;
  ASSERT_TRUE(e2e::Start(s, options)) << s.Stderr;
  ASSERT_TRUE(e2e::WaitForTextAt(s, 15, 10, "Reading files", 5000)) << e2e::ScreenText(s);
  EXPECT_TRUE(e2e::CellAt(s, 15, 10).Blink);
  EXPECT_EQ(e2e::TextAt(s, 13, 5, 1), "┌") << "the window is drawn";
  EXPECT_FALSE(e2e::ScreenHas(s, "Matching files:")) << "the header comes after the reading";

  ASSERT_TRUE(e2e::WaitForText(s, "Matching files:")) << e2e::ScreenText(s);
  ASSERT_TRUE(e2e::WaitIdle(s));
  EXPECT_FALSE(e2e::ScreenHas(s, "Reading files"));
  e2e::SendKey(s, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(e2e::WaitExit(s)) << e2e::ScreenText(s);
  EXPECT_EQ(s.ExitCode, 0) << s.Stderr;
}

}  // namespace
