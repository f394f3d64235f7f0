// The programs started with standard input, output or error closed, as
// `convert103 a.hhg <&- 2>&-` does: no file they open takes one of those
// numbers, so no message lands in a user's file, and a closed standard
// output still fails when written.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/e2e/harness.h"
#include "tests/support/binary_path.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/goods_records.h"
#include "tests/support/piped_run.h"
#include "tests/support/temp_dir.h"

namespace {

using testsupport::BinaryPath;
using testsupport::FileSizeLimit;
using testsupport::HouseholdFile;
using testsupport::NamesIn;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;
namespace fs = std::filesystem;

// The descriptors a shell's redirections close, and how the shell writes them.
struct Closing {
  std::vector<int> Closed;
  const char* Shown;
  bool Has(int fd) const { return std::count(Closed.begin(), Closed.end(), fd) != 0; }
};

const Closing kClosings[] = {
    {{0}, "<&-"},
    {{1}, ">&-"},
    {{2}, "2>&-"},
    {{0, 2}, "<&- 2>&-"},
    {{0, 1}, "<&- >&-"},
    {{1, 2}, ">&- 2>&-"},
    {{0, 1, 2}, "<&- >&- 2>&-"},
};

struct Converter {
  const char* Name;
  int Source;
  int Target;
  const char* From;
  const char* To;
};

const Converter kConverters[] = {{"convert103", 102, 103, "v1.01/1.02", "v1.03"},
                                 {"convert104", 103, 104, "v1.03", "v1.04"}};

constexpr const char* kNotAGoodsFile = "not a household goods file\n";

class ClosedDescriptors : public testing::Test {
 protected:
  testsupport::TempDir dir;

  testsupport::PipedRun Run(const std::string& program, std::vector<std::string> args,
                            const Closing& closing) {
    testsupport::PipedRun run;
    run.Program = BinaryPath(program);
    run.Args = std::move(args);
    run.WorkDir = dir.Path;
    run.Closed = closing.Closed;
    EXPECT_TRUE(testsupport::Run(run)) << run.Stderr;
    return run;
  }

  // Only a.hhg, with a hard link "keep" to the same file: what a run
  // writes into the file it opened shows there.
  void PutWithLink(const std::string& bytes) {
    for (const std::string& name : NamesIn(dir.Path)) fs::remove(dir / name);
    WriteHostFile(dir / "a.hhg", bytes);
    fs::create_hard_link(dir / "a.hhg", dir / "keep");
  }
};

TEST_F(ClosedDescriptors, ARefusedFileGetsNoMessageWrittenIntoIt) {
  for (const Converter& program : kConverters) {
    for (const Closing& closing : kClosings) {
      SCOPED_TRACE(std::string(program.Name) + " a.hhg " + closing.Shown);
      PutWithLink(kNotAGoodsFile);
      const auto run = Run(program.Name, {"a.hhg"}, closing);
      EXPECT_EQ(run.ExitCode, 1);
      EXPECT_EQ(ReadHostFile(dir / "a.hhg"), kNotAGoodsFile);
      EXPECT_EQ(run.Stdout, "");
      if (!closing.Has(2)) {
        EXPECT_EQ(run.Stderr, std::string(program.Name) + ": a.hhg: Sorry, but a.hhg is not a " +
                                  program.From + " file\n");
      }
      EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "keep"}));
    }
  }
}

// The success line goes to standard output or nowhere; with that closed,
// the run converts the file and ends with the write error.
TEST_F(ClosedDescriptors, AConvertedFileLeavesItsOldLinkAsItWas) {
  for (const Converter& program : kConverters) {
    const std::string original = HouseholdFile(program.Source, 12);
    for (const Closing& closing : kClosings) {
      SCOPED_TRACE(std::string(program.Name) + " a.hhg " + closing.Shown);
      PutWithLink(original);
      const auto run = Run(program.Name, {"a.hhg"}, closing);
      EXPECT_TRUE(ReadHostFile(dir / "keep") == original);
      EXPECT_TRUE(ReadHostFile(dir / "a.$HG") == original);
      EXPECT_TRUE(ReadHostFile(dir / "a.hhg") == HouseholdFile(program.Target, 12));
      EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "a.$HG", "keep"}));
      if (closing.Has(1)) {
        EXPECT_EQ(run.ExitCode, 1);
        EXPECT_EQ(run.Stdout, "");
      } else {
        EXPECT_EQ(run.ExitCode, 0) << run.Stderr;
        EXPECT_EQ(run.Stdout, std::string("a.hhg: converted from ") + program.From + " to " +
                                  program.To + ", 12 records, backup a.$HG\n");
      }
      if (!closing.Has(2)) {
        EXPECT_EQ(run.Stderr, closing.Has(1) ? std::string(program.Name) +
                                                   ": write error: Bad file descriptor\n"
                                             : "");
      }
    }
  }
}

// Standard input or output as the data of -o: closed, it is an error, and
// the file named beside it is not taken in its place.
TEST_F(ClosedDescriptors, AClosedStreamIsNotReplacedByAFileAsData) {
  const std::string original = HouseholdFile(102, 12);
  struct Case {
    std::vector<std::string> Args;
    Closing Closed;
    const char* Problem;
  };
  for (const Case& c : {
           Case{{"-o", "-", "a.hhg"},
                {{1}, ">&-"},
                "convert103: write error: Bad file descriptor\n"},
           Case{{"-o", "out.hhg", "-"},
                {{0}, "<&-"},
                "convert103: -: cannot read standard input: Bad file descriptor\n"},
       }) {
    SCOPED_TRACE("convert103 " + c.Args[0] + " " + c.Args[1] + " " + c.Args[2] + " " +
                 c.Closed.Shown);
    PutWithLink(original);
    const auto run = Run("convert103", c.Args, c.Closed);
    EXPECT_EQ(run.ExitCode, 1);
    EXPECT_EQ(run.Stderr, c.Problem);
    EXPECT_TRUE(ReadHostFile(dir / "a.hhg") == original);
    EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "keep"}));
  }
}

TEST_F(ClosedDescriptors, HhgdumpShowsOrFailsAsWithTheStreamsOpen) {
  const std::string goods = HouseholdFile(103, 5);
  PutWithLink(goods);
  const auto open = Run("hhgdump", {"a.hhg"}, {{}, ""});
  ASSERT_EQ(open.ExitCode, 0) << open.Stderr;
  ASSERT_NE(open.Stdout, "");
  for (const Closing& closing : kClosings) {
    SCOPED_TRACE(std::string("hhgdump a.hhg ") + closing.Shown);
    PutWithLink(goods);
    const auto shown = Run("hhgdump", {"a.hhg"}, closing);
    EXPECT_EQ(shown.ExitCode, closing.Has(1) ? 1 : 0);
    if (!closing.Has(1)) {
      EXPECT_EQ(shown.Stdout, open.Stdout);
    }
    if (!closing.Has(2)) {
      EXPECT_EQ(shown.Stderr, closing.Has(1) ? "hhgdump: write error: Bad file descriptor\n" : "");
    }
    EXPECT_TRUE(ReadHostFile(dir / "keep") == goods);

    PutWithLink(kNotAGoodsFile);
    const auto refused = Run("hhgdump", {"a.hhg"}, closing);
    EXPECT_EQ(refused.ExitCode, 1);
    EXPECT_EQ(refused.Stdout, "");
    if (!closing.Has(2)) {
      EXPECT_EQ(refused.Stderr,
                "hhgdump: a.hhg: its size, 27 bytes, is not a whole number of 94-, 114- or "
                "124-byte records\n");
    }
    EXPECT_EQ(ReadHostFile(dir / "keep"), kNotAGoodsFile);
  }
}

// hhgmake's input and the file it makes never take those numbers: neither
// is written into, an old file's other link keeps its bytes, a closed
// standard output is a write error, a closed standard input cannot be read.
TEST_F(ClosedDescriptors, HhgmakeWritesIntoNoFileItOpens) {
  PutWithLink(HouseholdFile(103, 5));
  const std::string lines = Run("hhgdump", {"--json", "a.hhg"}, {{}, ""}).Stdout;
  WriteHostFile(dir / "in.jsonl", lines);
  const auto open = Run("hhgmake", {"in.jsonl"}, {{}, ""});
  ASSERT_EQ(open.ExitCode, 0) << open.Stderr;
  for (const Closing& closing : kClosings) {
    SCOPED_TRACE(std::string("hhgmake ") + closing.Shown);
    PutWithLink("old bytes");
    WriteHostFile(dir / "in.jsonl", lines);
    const auto made = Run("hhgmake", {"-o", "a.hhg", "in.jsonl"}, closing);
    EXPECT_EQ(made.ExitCode, 0) << made.Stderr;
    EXPECT_TRUE(ReadHostFile(dir / "a.hhg") == open.Stdout);
    EXPECT_EQ(ReadHostFile(dir / "keep"), "old bytes");

    const auto piped = Run("hhgmake", {"in.jsonl"}, closing);
    EXPECT_EQ(piped.ExitCode, closing.Has(1) ? 1 : 0);
    if (!closing.Has(1)) {
      EXPECT_TRUE(piped.Stdout == open.Stdout);
    }
    if (!closing.Has(2)) {
      EXPECT_EQ(made.Stderr, "");
      EXPECT_EQ(piped.Stderr, closing.Has(1) ? "hhgmake: write error: Bad file descriptor\n" : "");
    }
    if (closing.Has(0)) {
      PutWithLink("old bytes");
      const auto unread = Run("hhgmake", {"-o", "a.hhg"}, closing);
      EXPECT_EQ(unread.ExitCode, 1);
      if (!closing.Has(2)) {
        EXPECT_EQ(unread.Stderr, "hhgmake: -: Bad file descriptor\n");
      }
      EXPECT_EQ(ReadHostFile(dir / "a.hhg"), "old bytes");
      EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "keep"}));
    }
    EXPECT_EQ(ReadHostFile(dir / "keep"), "old bytes");
  }
}

// The full-screen program needs a terminal on standard input and output:
// with either closed it says so on standard error and touches nothing.
TEST_F(ClosedDescriptors, TheFullScreenProgramWithoutInputOrOutputSaysSo) {
  const std::string original = HouseholdFile(102, 12);
  for (const Closing& closing : {Closing{{0}, "<&-"}, Closing{{1}, ">&-"}}) {
    SCOPED_TRACE(std::string("convert103 ") + closing.Shown);
    PutWithLink(original);
    e2e::Options options;
    options.Program = BinaryPath("convert103");
    options.WorkDir = dir.Path;
    options.Closed = closing.Closed;
    e2e::Session session;
    ASSERT_TRUE(e2e::Start(session, options)) << session.Stderr;
    ASSERT_TRUE(e2e::WaitExit(session));
    EXPECT_EQ(session.ExitCode, 1);
    EXPECT_EQ(session.Stderr,
              "convert103: needs a terminal: standard input and output must be a terminal\n");
    EXPECT_TRUE(ReadHostFile(dir / "a.hhg") == original);
    EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"a.hhg", "keep"}));
  }
}

// With standard error closed it runs, and a file it converts is not written
// through another name: not on success, nor by the report of a run-time
// error (a converted file beyond the file-size limit) while the file is open.
TEST_F(ClosedDescriptors, TheFullScreenProgramWithoutStandardErrorWritesIntoNoFile) {
  constexpr int kRecords = 200;
  const std::string original = HouseholdFile(102, kRecords);
  struct Case {
    rlim_t SizeLimit;
    int ExitCode;
    std::string Converted;
  };
  for (const Case& c : {Case{RLIM_INFINITY, 0, HouseholdFile(103, kRecords)},
                        Case{kRecords * 94 + kRecords * 10, 101, original}}) {
    SCOPED_TRACE("exit code " + std::to_string(c.ExitCode));
    for (const std::string& name : NamesIn(dir.Path)) fs::remove(dir / name);
    WriteHostFile(dir / "HOME.HHG", original);
    fs::create_hard_link(dir / "HOME.HHG", dir / "keep");
    e2e::Options options;
    options.Program = BinaryPath("convert103");
    options.WorkDir = dir.Path;
    options.Closed = {2};
    e2e::Session session;
    {
      FileSizeLimit limit(c.SizeLimit);
      ASSERT_TRUE(e2e::Start(session, options)) << session.Stderr;
    }
    ASSERT_TRUE(e2e::WaitForText(session, "Matching files:")) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::WaitForText(session, "HOME.HHG")) << e2e::ScreenText(session);
    ASSERT_TRUE(e2e::WaitIdle(session));
    e2e::SendKey(session, VTERM_KEY_DOWN);  // from ".." to the file
    e2e::SendKey(session, VTERM_KEY_ENTER);
    if (c.ExitCode == 0) {
      ASSERT_TRUE(e2e::WaitUntil(session, [&] { return fs::exists(dir / "HOME.$HG"); }))
          << e2e::ScreenText(session);
      ASSERT_TRUE(e2e::WaitIdle(session));
      e2e::SendKey(session, VTERM_KEY_ESCAPE);
    }
    ASSERT_TRUE(e2e::WaitExit(session)) << e2e::ScreenText(session);
    EXPECT_EQ(session.ExitCode, c.ExitCode);
    EXPECT_EQ(session.Stderr, "");
    EXPECT_TRUE(ReadHostFile(dir / "keep") == original);
    EXPECT_TRUE(ReadHostFile(dir / "HOME.$HG") == original);
    EXPECT_TRUE(ReadHostFile(dir / "HOME.HHG") == c.Converted);
    EXPECT_EQ(NamesIn(dir.Path), (std::set<std::string>{"HOME.HHG", "HOME.$HG", "keep"}));
  }
}

}  // namespace
