// A batch killed at any moment: before each of its system calls in turn
// (strace's injection, a batch of three and of twenty) and at random
// moments. Every original is whole or replaced by its whole conversion
// with a whole backup beside it, no backup is partial, and nothing else is
// left but the one moment's file known from a single file: the complete
// conversion under its hidden name just before its rename.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/binary_path.h"
#include "tests/support/goods_records.h"
#include "tests/support/piped_run.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using testsupport::HouseholdFile;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

constexpr const char* kStrace = "/usr/bin/strace";
// LeakSanitizer cannot work under ptrace: a sanitizer build's leak check is
// left out while traced.
constexpr const char* kNoLeakCheck = "ASAN_OPTIONS=detect_leaks=0";

// What the kills left, summed over the runs.
struct Tally {
  int Runs = 0;
  int Damaged = 0;  // an original neither whole nor the whole conversion
  int PartialBackups = 0;
  int ConvertedWithoutBackup = 0;
  int Stray = 0;        // any other entry
  int HiddenWhole = 0;  // the complete conversion under its hidden name
  int Converted = 0;
  int Originals = 0;
};

class BatchKill : public testing::Test {
 protected:
  testsupport::TempDir dir;
  std::vector<std::string> files;
  std::string original = HouseholdFile(102, 9);
  std::string converted = HouseholdFile(103, 9);

  void Make(int count) {
    files.clear();
    for (int i = 0; i < count; ++i) files.push_back("f" + std::to_string(i) + ".hhg");
  }

  void Fresh(const std::string& in) {
    fs::create_directories(in);
    for (const std::string& name : NamesIn(in)) fs::remove(in + "/" + name);
    for (const std::string& file : files) WriteHostFile(in + "/" + file, original);
  }
  void Fresh() { Fresh(dir.Path); }

  // Looks at what the run left and counts it.
  void Count(Tally& t, const std::string& when) { Count(t, when, dir.Path); }
  void Count(Tally& t, const std::string& when, const std::string& in) {
    const auto at = [&](const std::string& name) { return in + "/" + name; };
    ++t.Runs;
    std::set<std::string> expected;
    for (const std::string& file : files) {
      const std::string stem = file.substr(0, file.size() - 4);
      const std::string now = ReadHostFile(at(file));
      const bool isConverted = now == converted;
      t.Damaged += !isConverted && now != original;
      t.Converted += isConverted;
      t.Originals += now == original;
      expected.insert(file);
      if (fs::exists(at(stem + ".$HG"))) {
        expected.insert(stem + ".$HG");
        t.PartialBackups += ReadHostFile(at(stem + ".$HG")) != original;
      } else {
        t.ConvertedWithoutBackup += isConverted;
      }
      const std::string hidden = "." + stem + ".$$$";
      if (fs::exists(at(hidden))) {
        expected.insert(hidden);
        const bool whole = now == original && ReadHostFile(at(hidden)) == converted;
        t.HiddenWhole += whole;
        t.Stray += !whole;
      }
    }
    for (const std::string& name : NamesIn(in)) {
      if (expected.count(name) == 0) {
        ++t.Stray;
        ADD_FAILURE() << when << ": " << name << " left";
      }
    }
  }

  std::vector<std::string> Args(std::vector<std::string> before) const {
    before.insert(before.end(), files.begin(), files.end());
    return before;
  }

  // The system calls of an undisturbed run under strace, each as its name
  // and its number among the calls of that name, from the first that opens
  // a FILE for its conversion (the start-up and the binding before it
  // change nothing).
  std::vector<std::pair<std::string, int>> CallsOfARun() {
    Fresh();
    testsupport::PipedRun run;
    run.Program = kStrace;
    run.Args = Args(
        {"-qq", "-E", kNoLeakCheck, "-o", dir / "trace", testsupport::BinaryPath("convert103")});
    run.WorkDir = dir.Path;
    EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    std::istringstream trace(ReadHostFile(dir / "trace"));
    fs::remove(dir / "trace");
    std::map<std::string, int> seen;
    std::vector<std::pair<std::string, int>> calls;
    bool begun = false;
    for (std::string line; std::getline(trace, line);) {
      const std::size_t paren = line.find('(');
      if (line.rfind("+++", 0) == 0 || paren == std::string::npos) continue;
      const std::string name = line.substr(0, paren);
      const int number = ++seen[name];
      begun = begun || (name == "openat" &&
                        line.find("\"" + files.front() + "\", O_RDWR") != std::string::npos);
      if (begun) calls.emplace_back(name, number);
    }
    EXPECT_FALSE(calls.empty()) << "the trace shows no open of " << files.front();
    return calls;
  }

  // A kill before each system call of a run over the files in turn, a few
  // runs at a time, each in a directory of its own.
  Tally KillBeforeEachCall() {
    constexpr std::size_t kAtOnce = 8;
    Tally t;
    const auto calls = CallsOfARun();
    for (std::size_t from = 0; from < calls.size(); from += kAtOnce) {
      std::vector<std::pair<pid_t, std::string>> runs;
      for (std::size_t k = from; k < std::min(calls.size(), from + kAtOnce); ++k) {
        const std::string in = dir / ("run" + std::to_string(k - from));
        Fresh(in);
        const auto& [name, number] = calls[k];
        runs.emplace_back(
            testsupport::Spawn(
                kStrace,
                Args({"-qq", "-E", kNoLeakCheck, "-o", "/dev/null", "--seccomp-bpf", "-e",
                      "trace=" + name, "-e",
                      "inject=" + name + ":signal=KILL:when=" + std::to_string(number),
                      testsupport::BinaryPath("convert103")}),
                in),
            name + " #" + std::to_string(number));
      }
      for (std::size_t k = 0; k < runs.size(); ++k) {
        testsupport::WaitExit(runs[k].first);
        Count(t, "killed before " + runs[k].second, dir / ("run" + std::to_string(k)));
      }
    }
    return t;
  }
};

void Print(const char* what, const Tally& t) {
  std::printf(
      "%s: %d runs: %d damaged originals, %d partial backups, %d converted without a backup, "
      "%d stray; %d originals, %d conversions, %d complete conversions under their hidden name\n",
      what, t.Runs, t.Damaged, t.PartialBackups, t.ConvertedWithoutBackup, t.Stray, t.Originals,
      t.Converted, t.HiddenWhole);
}

void ExpectSound(const Tally& t) {
  EXPECT_EQ(t.Damaged, 0);
  EXPECT_EQ(t.PartialBackups, 0);
  EXPECT_EQ(t.ConvertedWithoutBackup, 0);
  EXPECT_EQ(t.Stray, 0);
  // The kills met both sides.
  EXPECT_GT(t.Originals, 0);
  EXPECT_GT(t.Converted, 0);
}

class BatchKillBeforeEachCall : public BatchKill, public testing::WithParamInterface<int> {};

TEST_P(BatchKillBeforeEachCall, LeavesEveryFileWhole) {
  if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no " << kStrace;
  Make(GetParam());
  const Tally t = KillBeforeEachCall();
  Print(("a batch of " + std::to_string(GetParam())).c_str(), t);
  ExpectSound(t);
}

INSTANTIATE_TEST_SUITE_P(Batches, BatchKillBeforeEachCall, testing::Values(3, 20));

TEST_F(BatchKill, RandomKillsOfABatchLeaveEveryFileWhole) {
  Make(20);
  // An undisturbed run tells how long the kills spread over.
  Fresh();
  const auto begun = std::chrono::steady_clock::now();
  ASSERT_EQ(testsupport::WaitExit(
                testsupport::Spawn(testsupport::BinaryPath("convert103"), files, dir.Path)),
            0);
  const auto span = std::chrono::duration_cast<std::chrono::microseconds>(
                        std::chrono::steady_clock::now() - begun)
                        .count();
  std::mt19937 rng(2027);
  Tally t;
  for (int round = 0; round < 100; ++round) {
    Fresh();
    const pid_t child = testsupport::Spawn(testsupport::BinaryPath("convert103"), files, dir.Path);
    std::this_thread::sleep_for(
        std::chrono::microseconds(rng() % static_cast<unsigned>(span + span / 2 + 1)));
    kill(child, SIGKILL);
    testsupport::WaitExit(child);
    Count(t, "round " + std::to_string(round));
  }
  Print("random kills of a batch of 20", t);
  ExpectSound(t);
}

}  // namespace
