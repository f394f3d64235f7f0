// A run over named files stopped by a signal at a random moment: every file
// that was converted has had its line written, so a script that reads the
// lines never misses a conversion.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "convert/conversion.h"
#include "program/named_files.h"
#include "tests/support/goods_records.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::HouseholdFile;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;
using Clock = std::chrono::steady_clock;

constexpr int kFiles = 20;

// Starts `convert103 FILE...` in a child, its lines to the file out.
pid_t StartRun(const std::vector<std::string>& files, const std::string& out) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, STDOUT_FILENO);
  const int null = open("/dev/null", O_WRONLY);
  dup2(null, STDERR_FILENO);
  _exit(program::ConvertNamedFiles(testsupport::kPair103, files, "convert103"));
}

TEST(NamedRunSignal, EveryConvertedFileHasItsLineWhenASignalStopsTheRun) {
  testsupport::TempDir dir;
  const std::string original = HouseholdFile(102, 3);
  const std::string converted = HouseholdFile(103, 3);
  std::vector<std::string> files;
  for (int i = 0; i < kFiles; ++i) files.push_back(dir / ("f" + std::to_string(i) + ".hhg"));
  const std::string out = dir / "lines.txt";
  auto reset = [&] {
    // Emptied here too: a run stopped before it opens the file leaves no
    // lines of an earlier round there.
    WriteHostFile(out, "");
    for (const std::string& file : files) {
      WriteHostFile(file, original);
      std::remove((file.substr(0, file.size() - 4) + ".$HG").c_str());
    }
  };

  // An undisturbed run tells how long a run lasts.
  reset();
  const auto begun = Clock::now();
  int status = 0;
  const pid_t undisturbed = StartRun(files, out);
  ASSERT_EQ(waitpid(undisturbed, &status, 0), undisturbed);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - begun);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

  std::mt19937 rng(2026);
  int stopped = 0, conversions = 0, missing = 0;
  for (int round = 0; round < 60; ++round) {
    reset();
    const pid_t child = StartRun(files, out);
    const long delay = static_cast<long>(rng() % static_cast<unsigned>(span.count() + 1));
    const struct timespec pause = {delay / 1000000, (delay % 1000000) * 1000};
    nanosleep(&pause, nullptr);
    kill(child, SIGTERM);
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A signal before the run has begun ends the child before it catches
    // signals: nothing may have been converted then.
    const bool beforeTheRun = WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM;
    ASSERT_TRUE(WIFEXITED(status) || beforeTheRun) << "round " << round;
    stopped += beforeTheRun || WEXITSTATUS(status) == 128 + SIGTERM;
    const std::string lines = ReadHostFile(out);
    int done = 0;
    for (const std::string& file : files) {
      const std::string now = ReadHostFile(file);
      ASSERT_TRUE(now == original || now == converted) << "round " << round << ": " << file;
      if (now != converted) continue;
      ++done;
      if (lines.find(file + ": converted from") == std::string::npos) {
        ++missing;
        ADD_FAILURE() << "round " << round << ": " << file << " converted without its line";
      }
    }
    EXPECT_FALSE(beforeTheRun && done > 0) << "round " << round;
    conversions += done;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), done) << "round " << round;
  }
  std::printf("signalled runs %d (stopped %d): conversions %d, lines missing %d\n", 60, stopped,
              conversions, missing);
  EXPECT_GT(stopped, 0);
  EXPECT_GT(conversions, 0);
}

}  // namespace
