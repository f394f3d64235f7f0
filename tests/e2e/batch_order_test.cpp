// The order of a run's system calls, read with strace: a batch names no
// backup or conversion before the syncfs that covers its data, renames
// each file only after its backup's name is made durable, and tells no
// line before the syncfs after the renames; on a file system whose syncfs
// is not trusted (pretended here) the run goes file by file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/binary_path.h"
#include "tests/support/goods_records.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::HouseholdFile;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

constexpr const char* kStrace = "/usr/bin/strace";

// One system call of the trace.
struct Call {
  std::string Name;
  std::vector<std::string> Args;
  long Result = -1;
};

// The arguments of a call, split at the commas outside quotes and brackets.
std::vector<std::string> SplitArgs(const std::string& text) {
  std::vector<std::string> args;
  std::string arg;
  int depth = 0;
  bool quoted = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char ch = text[i];
    if (quoted) {
      arg += ch;
      if (ch == '\\' && i + 1 < text.size()) {
        arg += text[++i];
      } else if (ch == '"') {
        quoted = false;
      }
      continue;
    }
    if (ch == '"') quoted = true;
    if (ch == '[' || ch == '{') ++depth;
    if (ch == ']' || ch == '}') --depth;
    if (ch == ',' && depth == 0) {
      args.push_back(arg);
      arg.clear();
      while (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    arg += ch;
  }
  if (!arg.empty()) args.push_back(arg);
  return args;
}

std::vector<Call> ReadTrace(const std::string& path) {
  std::vector<Call> calls;
  std::istringstream in(ReadHostFile(path));
  const std::regex line(R"(^(\w+)\((.*)\)\s+=\s+(-?\d+).*$)");
  for (std::string text; std::getline(in, text);) {
    std::smatch m;
    if (!std::regex_match(text, m, line)) continue;
    calls.push_back({m[1], SplitArgs(m[2]), std::stol(m[3])});
  }
  return calls;
}

std::string Unquoted(const std::string& arg) {
  return arg.size() >= 2 && arg.front() == '"' ? arg.substr(1, arg.size() - 2) : arg;
}

// What the trace shows of the run, by the index of each call.
struct Order {
  std::vector<std::size_t> Syncfs;
  std::vector<std::size_t> Fsyncs;
  std::vector<std::size_t> Flocks;
  std::map<std::string, std::size_t> Named;        // name made by linkat -> call
  std::map<std::string, std::size_t> NamedDataAt;  // its last data write before it
  std::map<std::string, std::size_t> Renamed;      // target name -> call
  std::map<std::string, std::size_t> Line;         // FILE -> the write of its line
  std::map<std::string, std::size_t> FirstData;    // FILE (by its backup's name) -> first copy
};

Order OrderOf(const std::vector<Call>& calls) {
  Order o;
  std::map<long, std::size_t> lastData;  // fd -> its last write
  for (std::size_t i = 0; i < calls.size(); ++i) {
    const Call& c = calls[i];
    if (c.Name == "syncfs") o.Syncfs.push_back(i);
    if (c.Name == "fsync" || c.Name == "fdatasync") o.Fsyncs.push_back(i);
    if (c.Name == "flock" && c.Args.size() == 2 && c.Args[1].find("LOCK_EX") != std::string::npos &&
        c.Result == 0) {
      o.Flocks.push_back(i);
    }
    if (c.Name == "openat" && c.Result >= 0) lastData.erase(c.Result);
    if ((c.Name == "write" || c.Name == "pwrite64") && c.Result > 0) {
      const long fd = std::stol(c.Args[0]);
      if (fd == 1) {
        const std::string text = Unquoted(c.Args[1]);
        o.Line[text.substr(0, text.find(':'))] = i;
      } else {
        lastData[fd] = i;
      }
    }
    if (c.Name == "copy_file_range" && c.Result > 0) lastData[std::stol(c.Args[2])] = i;
    if (c.Name == "linkat" && c.Result == 0) {
      // linkat(fd, "", dir, name, AT_EMPTY_PATH) or through /proc/self/fd/N.
      const std::string from = Unquoted(c.Args[1]);
      const long fd =
          from.empty() ? std::stol(c.Args[0]) : std::stol(from.substr(from.rfind('/') + 1));
      const std::string name = Unquoted(c.Args[3]);
      o.Named[name] = i;
      o.NamedDataAt[name] = lastData.count(fd) != 0 ? lastData[fd] : 0;
    }
    if ((c.Name == "renameat" || c.Name == "renameat2") && c.Result == 0) {
      o.Renamed[Unquoted(c.Args[3])] = i;
    }
  }
  return o;
}

// True when a call of calls lies strictly between from and to.
bool Between(const std::vector<std::size_t>& calls, std::size_t from, std::size_t to) {
  return std::any_of(calls.begin(), calls.end(), [&](std::size_t i) { return i > from && i < to; });
}

class BatchOrder : public testing::Test {
 protected:
  testsupport::TempDir dir;
  std::vector<std::string> files;

  void SetUp() override {
    if (access(kStrace, X_OK) != 0) GTEST_SKIP() << "no " << kStrace;
    // Two directories, so the batch takes two locks.
    for (const char* name : {"a/f1.hhg", "a/f2.hhg", "b/f3.hhg", "a/f4.hhg", "b/f5.hhg"}) {
      WriteHostFile(dir / name, HouseholdFile(102, 7));
      files.emplace_back(name);
    }
  }

  // The program's run over the files under strace; its calls.
  std::vector<Call> Traced(const std::string& program, std::vector<std::string> options = {}) {
    testsupport::PipedRun run;
    run.Program = kStrace;
    // LeakSanitizer cannot work under ptrace: a sanitizer build's leak
    // check is left out while traced.
    run.Args = {"-qq",
                "-E",
                "ASAN_OPTIONS=detect_leaks=0",
                "-o",
                dir / "trace",
                "-e",
                "trace=openat,linkat,renameat,renameat2,syncfs,fsync,fdatasync,write,pwrite64,"
                "copy_file_range,flock",
                testsupport::BinaryPath(program)};
    run.Args.insert(run.Args.end(), options.begin(), options.end());
    run.Args.insert(run.Args.end(), files.begin(), files.end());
    run.WorkDir = dir.Path;
    EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
    EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
    for (const std::string& file : files) {
      EXPECT_TRUE(ReadHostFile(dir / file) == HouseholdFile(103, 7)) << file;
    }
    return ReadTrace(dir / "trace");
  }
};

std::string Stem(const std::string& path) {
  const std::string name = path.substr(path.rfind('/') + 1);
  return name.substr(0, name.size() - 4);
}

TEST_F(BatchOrder, ABatchNamesNothingBeforeItsDataIsFlushedAndTellsOnlyWhatIsDurable) {
  const Order o = OrderOf(Traced("convert103"));
  EXPECT_EQ(o.Syncfs.size(), 3u);
  EXPECT_TRUE(o.Fsyncs.empty()) << "a batch flushes no file on its own";
  ASSERT_EQ(o.Flocks.size(), 2u) << "one lock a directory";
  std::size_t lastRename = 0;
  std::size_t firstBackupName = SIZE_MAX;
  for (const std::string& file : files) {
    const std::string backup = Stem(file) + ".$HG";
    const std::string hidden = "." + Stem(file) + ".$$$";
    const std::string name = file.substr(2);
    ASSERT_EQ(o.Named.count(backup), 1u) << backup;
    ASSERT_EQ(o.Named.count(hidden), 1u) << hidden;
    ASSERT_EQ(o.Renamed.count(name), 1u) << name;
    ASSERT_EQ(o.Line.count(file), 1u) << file;
    // No name before the syncfs that covers its data.
    for (const std::string& made : {backup, hidden}) {
      EXPECT_TRUE(Between(o.Syncfs, o.NamedDataAt.at(made), o.Named.at(made))) << made;
    }
    // The rename after the backup's name and the syncfs that makes it durable.
    EXPECT_TRUE(Between(o.Syncfs, o.Named.at(backup), o.Renamed.at(name))) << file;
    lastRename = std::max(lastRename, o.Renamed.at(name));
    firstBackupName = std::min(firstBackupName, o.Named.at(backup));
  }
  // The locks only for the naming and the renames.
  for (const std::size_t lock : o.Flocks) {
    EXPECT_GT(lock, o.Syncfs.front());
    EXPECT_LT(lock, firstBackupName);
  }
  // A syncfs after the renames, before any line.
  for (const std::string& file : files) {
    EXPECT_TRUE(Between(o.Syncfs, lastRename, o.Line.at(file))) << file;
  }
}

// On a file system whose syncfs is not trusted (FUSE, pretended by the
// test build): each file's backup and rewrite flushed on their own, one
// file after the other.
TEST_F(BatchOrder, AnUntrustedFileSystemIsConvertedFileByFile) {
  const Order o = OrderOf(Traced("tests/batch_probe", {"--type", "65735546"}));
  EXPECT_TRUE(o.Syncfs.empty());
  for (std::size_t k = 0; k < files.size(); ++k) {
    const std::string& file = files[k];
    const std::string backup = Stem(file) + ".$HG";
    const std::string name = file.substr(2);
    ASSERT_EQ(o.Named.count(backup), 1u) << backup;
    EXPECT_TRUE(Between(o.Fsyncs, o.NamedDataAt.at(backup), o.Named.at(backup))) << file;
    EXPECT_TRUE(Between(o.Fsyncs, o.Named.at(backup), o.Renamed.at(name))) << file;
    EXPECT_TRUE(Between(o.Fsyncs, o.Renamed.at(name), o.Line.at(file))) << file;
    if (k + 1 < files.size()) {
      const std::string next = Stem(files[k + 1]) + ".$HG";
      EXPECT_LT(o.Line.at(file), o.NamedDataAt.at(next)) << file << " before the next";
    }
  }
}

// A syncfs that fails (made to by the test build) before the batch's
// backups are named or before its renames: every file of the batch stays as
// it was and is told so; nothing is left but whole backups once they were
// named.
TEST(BatchFlush, AFailingSyncfsLeavesEveryFileOfItsBatchAsItWas) {
  for (const int failing : {1, 2}) {
    testsupport::TempDir dir;
    std::vector<std::string> files = {"f1.hhg", "f2.hhg", "f3.hhg"};
    std::set<std::string> expected;
    for (const std::string& file : files) {
      WriteHostFile(dir / file, HouseholdFile(102, 5));
      expected.insert(file);
      if (failing == 2) expected.insert(file.substr(0, 2) + ".$HG");
    }
    testsupport::PipedRun run;
    run.Program = testsupport::BinaryPath("tests/batch_probe");
    run.Args = {"--failing-flush", std::to_string(failing)};
    run.Args.insert(run.Args.end(), files.begin(), files.end());
    run.WorkDir = dir.Path;
    ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
    EXPECT_EQ(run.ExitCode, 1) << failing;
    EXPECT_EQ(run.Stdout, "") << failing;
    std::string told;
    for (const std::string& file : files) {
      told += "convert103: " + file +
              ": the files converted with it could not be put on disk: Input/output error; left "
              "as it is\n";
      EXPECT_TRUE(ReadHostFile(dir / file) == HouseholdFile(102, 5)) << failing << " " << file;
      if (failing == 2) {
        EXPECT_TRUE(ReadHostFile(dir / (file.substr(0, 2) + ".$HG")) == HouseholdFile(102, 5));
      }
    }
    EXPECT_EQ(run.Stderr, told) << failing;
    EXPECT_EQ(testsupport::NamesIn(dir.Path), expected) << failing;
  }
}

// The syncfs after the renames fails: the files are converted and their
// backups named and on disk, but the renames are not known to be on disk,
// so no line tells of a conversion done; each file says what it is.
TEST(BatchFlush, AFailingSyncfsAfterTheRenamesIsToldAsNotOnDisk) {
  testsupport::TempDir dir;
  const std::vector<std::string> files = {"f1.hhg", "f2.hhg", "f3.hhg"};
  for (const std::string& file : files) WriteHostFile(dir / file, HouseholdFile(102, 5));
  testsupport::PipedRun run;
  run.Program = testsupport::BinaryPath("tests/batch_probe");
  run.Args = {"--failing-flush", "3"};
  run.Args.insert(run.Args.end(), files.begin(), files.end());
  run.WorkDir = dir.Path;
  ASSERT_TRUE(testsupport::Run(run)) << run.Stderr;
  EXPECT_EQ(run.ExitCode, 1);
  EXPECT_EQ(run.Stdout, "");
  std::string told;
  for (const std::string& file : files) {
    const std::string backup = file.substr(0, 2) + ".$HG";
    told += "convert103: " + file +
            ": converted, but the file system could not put it on disk: Input/output error; "
            "its original is in " +
            backup + "\n";
    EXPECT_TRUE(ReadHostFile(dir / file) == HouseholdFile(103, 5)) << file;
    EXPECT_TRUE(ReadHostFile(dir / backup) == HouseholdFile(102, 5)) << file;
  }
  EXPECT_EQ(run.Stderr, told);
}

}  // namespace
