#include <gtest/gtest.h>

#include "tests/e2e/harness.h"

namespace {

const std::string kProbe = HHG_BINARY_DIR "/tests/terminal_probe";

TEST(TerminalSmoke, Starts) {
  e2e::Session s;
  ASSERT_TRUE(e2e::Start(s, {.Program = kProbe}));
  ASSERT_TRUE(e2e::WaitForText(s, "terminal probe")) << e2e::ScreenText(s) << s.Stderr;
  e2e::WaitIdle(s);
  std::printf("%s\n", e2e::ScreenText(s).c_str());
  e2e::SendKey(s, VTERM_KEY_UP);
  EXPECT_TRUE(e2e::WaitForText(s, "event 001: key 0148")) << e2e::ScreenText(s);
  e2e::SendText(s, "q");
  ASSERT_TRUE(e2e::WaitExit(s));
  EXPECT_EQ(s.ExitCode, 0);
  EXPECT_FALSE(s.AltScreen);
  std::printf("stderr [%s] bytes %zu\n", s.Stderr.c_str(), s.Output.size());
}

}  // namespace
