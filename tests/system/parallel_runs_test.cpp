// Several real convert103 runs at once in one directory, over files whose
// backups share one name and over one file: no run ever overwrites, moves
// away or truncates another's backup.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tests/support/binary_path.h"
#include "tests/support/goods_records.h"
#include "tests/support/spawn.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::HouseholdFile;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

// Names of distinct files whose backups all have the name a.$HG.
const char* const kColliding[] = {"a.hhg", "a.HHG", "a", "a.hhx", "a.Hhg", "a.x", "a.y", "a.z"};
constexpr int kTrials = 25;

bool IsBackupName(const std::string& name) {
  return name.size() == 5 && (name[0] == 'a' || name[0] == 'A') && name.compare(1, 3, ".$H") == 0;
}

struct Tally {
  int Conversions = 0;
  int Present = 0;         // files under backup names afterwards
  int Backups = 0;         // converted files whose original one backup name holds
  int WithoutBackup = 0;   // converted files whose original no backup name holds
  int SeveralBackups = 0;  // originals held by more than one backup name
  int Wrong = 0;           // files neither their original nor their conversion, or an exit
                           // status that says otherwise
};

// Runs convert103 over each of names at once (one process a name) and
// tallies the outcome against the originals.
void RunAtOnce(const testsupport::TempDir& dir, const std::vector<std::string>& names,
               const std::map<std::string, std::string>& originals, Tally& tally) {
  std::vector<pid_t> children;
  for (const std::string& name : names) {
    children.push_back(testsupport::Spawn(testsupport::BinaryPath("convert103"), {name}, dir.Path));
  }
  std::vector<int> exits;
  for (const pid_t child : children) exits.push_back(testsupport::WaitExit(child));
  std::map<std::string, int> held;  // bytes of a backup name -> how many names hold them
  for (const std::string& name : NamesIn(dir.Path)) {
    if (!IsBackupName(name)) continue;
    ++held[ReadHostFile(dir / name)];
    ++tally.Present;
  }
  std::map<std::string, int> succeeded;  // name -> runs of it that exited 0
  for (std::size_t i = 0; i < names.size(); ++i) succeeded[names[i]] += exits[i] == 0 ? 1 : 0;
  for (const auto& [name, successes] : succeeded) {
    const std::string& original = originals.at(name);
    const bool converted = ReadHostFile(dir / name) != original;
    // A file left unconverted is never reported done; a converted one is
    // by the run that converted it, and by any run that found it converted
    // already ("already v1.03, left as it is" is done too).
    if (converted ? successes < 1 : successes != 0) ++tally.Wrong;
    if (!converted) continue;
    ++tally.Conversions;
    const auto found = held.find(original);
    if (found == held.end()) {
      ++tally.WithoutBackup;
    } else {
      ++tally.Backups;
      if (found->second > 1) ++tally.SeveralBackups;
    }
  }
}

void Report(const char* what, int processes, const Tally& t) {
  std::printf(
      "%s, %d processes, %d trials: %d conversions, %d backups present, %d conversions "
      "with their backup, %d without, %d originals under more than one name, %d wrong "
      "outcomes\n",
      what, processes, kTrials, t.Conversions, t.Present, t.Backups, t.WithoutBackup,
      t.SeveralBackups, t.Wrong);
}

TEST(ParallelRuns, FilesOfOneBackupNameEachKeepTheirBackup) {
  for (const int processes : {2, 4, 8}) {
    Tally tally;
    for (int trial = 0; trial < kTrials; ++trial) {
      testsupport::TempDir dir;
      std::map<std::string, std::string> originals;
      std::vector<std::string> names;
      for (int i = 0; i < processes; ++i) {
        names.push_back(kColliding[i]);
        originals[names.back()] = HouseholdFile(102, 5 + i, 100 + static_cast<unsigned>(i));
        WriteHostFile(dir / names.back(), originals[names.back()]);
      }
      RunAtOnce(dir, names, originals, tally);
    }
    Report("colliding names", processes, tally);
    EXPECT_EQ(tally.Conversions, processes * kTrials);
    EXPECT_EQ(tally.WithoutBackup, 0);
    EXPECT_EQ(tally.SeveralBackups, 0);
    EXPECT_EQ(tally.Wrong, 0);
  }
}

// One file named by every run: it is converted once, and its original is
// kept.
TEST(ParallelRuns, OneFileNamedByEveryRunKeepsItsOriginal) {
  for (const int processes : {2, 4, 8}) {
    Tally tally;
    for (int trial = 0; trial < kTrials; ++trial) {
      testsupport::TempDir dir;
      const std::string original = HouseholdFile(102, 30);
      WriteHostFile(dir / "a.hhg", original);
      RunAtOnce(dir, std::vector<std::string>(static_cast<std::size_t>(processes), "a.hhg"),
                {{"a.hhg", original}}, tally);
      EXPECT_EQ(ReadHostFile(dir / "a.hhg"), HouseholdFile(103, 30));
    }
    Report("one file", processes, tally);
    EXPECT_EQ(tally.Conversions, kTrials);
    EXPECT_EQ(tally.WithoutBackup, 0);
    EXPECT_EQ(tally.SeveralBackups, 0);
    EXPECT_EQ(tally.Wrong, 0);
  }
}

}  // namespace
