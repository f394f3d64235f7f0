/*
 * Checks the text of a runtime error report, and that a runtime error and Ctrl-Break both run the
 * exit hooks before their message and set the exit code.
 */
#include "platform/runtime_error.h"

#include <gtest/gtest.h>

#include <cstdio>

TEST(RunError, ReportFormat) {
  EXPECT_EQ(platform::FormatRunError(100, 0), "Runtime error 100 at 0000:0000.\n");
  // The number is padded to three digits; the address splits into its high and low 16 bits, 0001
  // and ABCD.
  EXPECT_EQ(platform::FormatRunError(5, 0x0001ABCD), "Runtime error 005 at 0001:ABCD.\n");
  EXPECT_EQ(platform::FormatRunError(101, 0), "Runtime error 101 at 0000:0000.\n");
}

namespace {
void MarkHook() { std::fputs("hook ran;", stderr); }
}  // namespace

TEST(RunErrorDeathTest, ExitsWithTheErrorNumberAfterTheHooks) {
  EXPECT_EXIT(
      {
        platform::AddExitHook(MarkHook);
        platform::RunError(101);
      },
      ::testing::ExitedWithCode(101), "hook ran;Runtime error 101 at 0000:0000\\.");
}

TEST(RunErrorDeathTest, CtrlBreakIsCaretCAndExitCode255) {
  EXPECT_EXIT(
      {
        platform::AddExitHook(MarkHook);
        platform::CtrlBreak();
      },
      ::testing::ExitedWithCode(255), "hook ran;\\^C");
}
