// Another program writes to the file at the last moment of its conversion,
// right before the rename that would put the converted file over it: the
// conversion is dropped, the file keeps that program's writes, and the run
// says so, and where the backup of the file's earlier state is.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/dos/bound_file.h"
#include "platform/dos/new_file.h"
#include "program/named_files.h"
#include "tests/support/child_run.h"
#include "tests/support/goods_records.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dos = platform::dos;
namespace fs = std::filesystem;
using testsupport::HouseholdFile;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

// What the other program writes: a record more, or the first byte changed
// (the size stays, the times move).
enum class Write { Append, SameSize };
Write write;

void WriteAsAnotherProgram(const dos::BoundFile& b) {
  const int fd = openat(b.Directory.Value, b.Name.c_str(), O_WRONLY | O_CLOEXEC);
  if (fd < 0) return;
  const std::string record(94, 'W');
  // What was written is looked at afterwards.
  const ssize_t n = write == Write::Append
                        ? pwrite(fd, record.data(), record.size(), static_cast<off_t>(b.Size))
                        : pwrite(fd, "W", 1, 0);
  (void)n;
  close(fd);
}

struct Case {
  const char* What;
  Write How;
  bool NoBackup;
  bool UnnamedFiles;
  const char* Expected;
};

TEST(WriteBeforeRename, TheFileKeepsTheOtherProgramsWritesAndTheRunSaysWhere) {
  const Case cases[] = {
      {"a record appended", Write::Append, false, true,
       "convert103: a.hhg: changed by another program while being converted; left as it is; "
       "a.$HG holds it as it was before\n"},
      {"a byte changed", Write::SameSize, false, true,
       "convert103: a.hhg: changed by another program while being converted; left as it is; "
       "a.$HG holds it as it was before\n"},
      {"under a hidden name", Write::Append, false, false,
       "convert103: a.hhg: changed by another program while being converted; left as it is; "
       "a.$HG holds it as it was before\n"},
      {"without a backup", Write::Append, true, true,
       "convert103: a.hhg: changed by another program while being converted; left as it is\n"},
  };
  for (const Case& c : cases) {
    testsupport::TempDir dir;
    const std::string original = HouseholdFile(102, 20);
    WriteHostFile(dir / "a.hhg", original);
    // Times the write cannot share with the binding.
    const struct timespec past[2] = {{1000000000, 0}, {1000000000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, (dir / "a.hhg").c_str(), past, 0), 0);
    const std::string err = dir.Path + ".err";
    const int code = testsupport::InChild([&] {
      if (chdir(dir.Path.c_str()) != 0) return 40;
      const int out = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      if (out < 0 || dup2(out, STDERR_FILENO) < 0) return 41;
      write = c.How;
      dos::BeforeReplacingHook = WriteAsAnotherProgram;
      dos::RefuseUnnamedFiles = !c.UnnamedFiles;
      program::RunOptions options;
      options.NoBackup = c.NoBackup;
      return program::ConvertNamedFiles(testsupport::kPair103, {"a.hhg"}, "convert103", options);
    });
    EXPECT_EQ(code, 1) << c.What;
    EXPECT_EQ(ReadHostFile(err), c.Expected) << c.What;
    fs::remove(err);
    const std::string now = ReadHostFile(dir / "a.hhg");
    EXPECT_EQ(now.size(), original.size() + (c.How == Write::Append ? 94 : 0)) << c.What;
    EXPECT_EQ(now.substr(0, 1), c.How == Write::Append ? original.substr(0, 1) : "W") << c.What;
    std::set<std::string> names = {"a.hhg"};
    if (!c.NoBackup) {
      names.insert("a.$HG");
      EXPECT_TRUE(ReadHostFile(dir / "a.$HG") == original) << c.What;
    }
    EXPECT_EQ(NamesIn(dir.Path), names) << c.What;
  }
}

}  // namespace
