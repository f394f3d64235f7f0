// A run killed (SIGKILL, which no exit hook sees) on a file system without
// unnamed files leaves its half-made file under a hidden name. It is never
// erased by guess; the next run on that file says, once, that it is there
// and how to remove it, and converts the file all the same.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/dos/bound_file.h"
#include "platform/dos/new_file.h"
#include "program/named_files.h"
#include "tests/support/goods_records.h"
#include "tests/support/pairs.h"
#include "tests/support/temp_dir.h"

namespace {

namespace dos = platform::dos;
using testsupport::HouseholdFile;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

void Kill(const dos::BoundFile&) { raise(SIGKILL); }

// convert103 over the files in dir, the hidden-name way, standard error to
// err; its exit status (128 + 9 when killed right before its rename).
int RunOver(const std::string& dir, const std::string& err, std::vector<std::string> files,
            bool killed) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (chdir(dir.c_str()) != 0) _exit(40);
    const int out = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (out < 0 || dup2(out, STDERR_FILENO) < 0) _exit(41);
    dos::RefuseUnnamedFiles = true;
    if (killed) dos::BeforeReplacingHook = Kill;
    _exit(program::ConvertNamedFiles(testsupport::kPair103, files, "convert103"));
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFSIGNALED(status) ? 128 + WTERMSIG(status) : WEXITSTATUS(status);
}

TEST(KilledHiddenName, TheNextRunSaysOnceThatTheHalfMadeFileIsThere) {
  testsupport::TempDir dir;
  const std::string err = dir.Path + ".err";
  const std::string original = HouseholdFile(102, 30);
  WriteHostFile(dir / "a.hhg", original);
  ASSERT_EQ(RunOver(dir.Path, err, {"a.hhg"}, true), 128 + SIGKILL);
  EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "a.$HG", ".a.$$$"}));
  EXPECT_TRUE(ReadHostFile(dir / "a.hhg") == original);
  const std::string halfMade = ReadHostFile(dir / ".a.$$$");

  // a.HHX shares the name: its conversion is refused and it says nothing more.
  WriteHostFile(dir / "a.HHX", original);
  EXPECT_EQ(RunOver(dir.Path, err, {"a.hhg", "a.HHX"}, false), 1);
  const std::string said = ReadHostFile(err);
  const std::string note =
      "convert103: a.hhg: a half-made file ./.a.$$$ is there, left by a conversion that was "
      "killed (or one still running); once none runs there, remove it with: rm -- './.a.$$$'\n";
  EXPECT_EQ(said.rfind(note, 0), 0u) << said;
  EXPECT_EQ(said.find("half-made", note.size()), std::string::npos) << said;
  EXPECT_TRUE(ReadHostFile(dir / "a.hhg") == HouseholdFile(103, 30));
  EXPECT_TRUE(ReadHostFile(dir / "a.$HG") == original);
  EXPECT_TRUE(ReadHostFile(dir / ".a.$$$") == halfMade) << "a half-made file is never touched";
  std::remove(err.c_str());
}

}  // namespace
