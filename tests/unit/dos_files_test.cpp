#include "platform/dos/files.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/dos/errors.h"
#include "platform/dos/paths.h"
#include "platform/runtime_error.h"
#include "tests/support/open_host.h"
#include "tests/support/temp_dir.h"

namespace dos = platform::dos;
using testsupport::DosPathOf;
using testsupport::ReadHostFile;
using testsupport::WriteHostFile;

namespace {

constexpr std::uint32_t kRecord = 94;

std::string RecordOf(char fill) { return std::string(kRecord, fill); }

// A count of this process's system calls from /proc/self/io ("syscw:" the
// writes, "syscr:" the reads), or -1 when the host does not count them.
long SystemCalls(const std::string& counter) {
  std::ifstream io("/proc/self/io");
  std::string key;
  long value = 0;
  while (io >> key >> value) {
    if (key == counter) return value;
  }
  return -1;
}

// Lowers a resource limit of this (child) process.
void Limit(int resource, rlim_t value) {
  const rlimit lim{value, value};
  if (setrlimit(resource, &lim) != 0) _exit(2);
}

// A new empty file of the host path, opened as a file of records.
int CreateHost(dos::File& f, const std::string& hostPath, std::uint32_t recordSize) {
  WriteHostFile(hostPath, "");
  return testsupport::OpenExistingHost(f, hostPath, recordSize);
}

// The file a DOS path names, opened as the steps open it: resolved to its
// host file, then opened.
int OpenDos(dos::File& f, std::string_view name, std::uint32_t recordSize) {
  std::string host;
  if (const int error = dos::ResolvePath(name, host); error != dos::kOk) return error;
  return testsupport::OpenExistingHost(f, host, recordSize);
}

class Files : public ::testing::Test {
 protected:
  testsupport::TempDir tmp;
  std::string dir = DosPathOf(tmp.Path) + "\\";
};

static_assert(!std::is_copy_constructible_v<dos::File> && !std::is_copy_assignable_v<dos::File>,
              "a copy of a file would share its descriptor");
static_assert(std::is_nothrow_move_constructible_v<dos::File> &&
              std::is_nothrow_move_assignable_v<dos::File>);

// A file moved to another is the other's alone: the one moved from is
// closed, and closing it leaves the descriptor open for its new holder.
TEST_F(Files, AMovedFileHoldsItsDescriptorAlone) {
  dos::File first;
  ASSERT_EQ(CreateHost(first, tmp / "HOUSE.HHG", kRecord), dos::kOk);
  dos::WriteRecord(first, RecordOf('a').data());
  dos::File second = std::move(first);
  EXPECT_FALSE(dos::IsOpen(first));
  dos::Close(first);
  dos::WriteRecord(second, RecordOf('b').data());
  dos::File third;
  third = std::move(second);
  EXPECT_FALSE(dos::IsOpen(second));
  dos::WriteRecord(third, RecordOf('c').data());
  dos::Close(third);
  EXPECT_EQ(ReadHostFile(tmp / "HOUSE.HHG"), RecordOf('a') + RecordOf('b') + RecordOf('c'));
}

TEST_F(Files, RecordsWrittenAndReadBack) {
  dos::File f;
  ASSERT_EQ(CreateHost(f, tmp / "HOUSE.HHG", kRecord), dos::kOk);
  for (char c = 'a'; c <= 'z'; ++c) dos::WriteRecord(f, RecordOf(c).data());
  EXPECT_EQ(dos::FileSize(f), 26);
  dos::Close(f);
  EXPECT_FALSE(dos::IsOpen(f));
  EXPECT_EQ(ReadHostFile(tmp / "HOUSE.HHG").size(), 26 * kRecord);

  ASSERT_EQ(OpenDos(f, dir + "house.hhg", kRecord), dos::kOk);
  EXPECT_EQ(dos::FileSize(f), 26);
  std::string record(kRecord, '\0');
  for (char c = 'a'; c <= 'z'; ++c) {
    ASSERT_FALSE(dos::Eof(f));
    dos::ReadRecord(f, record.data());
    ASSERT_EQ(record, RecordOf(c));
  }
  EXPECT_TRUE(dos::Eof(f));
  dos::Close(f);
}

// The size found when the file was opened serves until the file is
// written; then it is the file's size again.
TEST_F(Files, TheSizeFollowsWrites) {
  WriteHostFile(tmp / "grow.hhg", std::string(kRecord * 2, 'x'));
  dos::File f;
  ASSERT_EQ(OpenDos(f, dir + "GROW.HHG", kRecord), dos::kOk);
  EXPECT_EQ(dos::FileSize(f), 2);
  std::string record(kRecord, '\0');
  dos::ReadRecord(f, record.data());
  dos::ReadRecord(f, record.data());
  dos::WriteRecord(f, RecordOf('c').data());
  EXPECT_EQ(dos::FileSize(f), 3);
  dos::Close(f);
}

TEST_F(Files, FileSizeCountsWholeRecords) {
  WriteHostFile(tmp / "odd.hhg", std::string(kRecord * 3 + 5, 'x'));
  dos::File f;
  ASSERT_EQ(OpenDos(f, dir + "ODD.HHG", kRecord), dos::kOk);
  EXPECT_EQ(dos::FileSize(f), 3);
  dos::Close(f);
  ASSERT_EQ(OpenDos(f, dir + "ODD.HHG", 1), dos::kOk);
  EXPECT_EQ(dos::FileSize(f), static_cast<std::int32_t>(kRecord * 3 + 5));
  dos::Close(f);
}

TEST_F(Files, ReadingThenWritingGoesOnFromThePosition) {
  WriteHostFile(tmp / "mix.hhg", RecordOf('a') + RecordOf('b') + RecordOf('c'));
  dos::File f;
  ASSERT_EQ(OpenDos(f, dir + "MIX.HHG", kRecord), dos::kOk);
  std::string record(kRecord, '\0');
  dos::ReadRecord(f, record.data());
  dos::WriteRecord(f, RecordOf('X').data());
  dos::ReadRecord(f, record.data());
  EXPECT_EQ(record, RecordOf('c'));
  EXPECT_TRUE(dos::Eof(f));
  dos::Close(f);
  EXPECT_EQ(ReadHostFile(tmp / "mix.hhg"), RecordOf('a') + RecordOf('X') + RecordOf('c'));
}

TEST_F(Files, BlocksReportWhatTheyMoved) {
  WriteHostFile(tmp / "src", std::string(5000, 's'));
  dos::File in;
  dos::File out;
  ASSERT_EQ(OpenDos(in, dir + "SRC", 1), dos::kOk);
  ASSERT_EQ(CreateHost(out, tmp / "DST", 1), dos::kOk);
  char buffer[2048];
  std::uint32_t total = 0;
  for (std::uint32_t n; (n = dos::ReadBlock(in, buffer, sizeof buffer)) > 0; total += n) {
    ASSERT_EQ(dos::WriteBlock(out, buffer, n), n);
  }
  EXPECT_EQ(total, 5000u);
  EXPECT_EQ(dos::ReadBlock(in, buffer, sizeof buffer), 0u);
  dos::Close(in);
  dos::Flush(out);
  dos::Close(out);
  EXPECT_EQ(ReadHostFile(tmp / "DST"), std::string(5000, 's'));
}

TEST_F(Files, NoSystemCallPerRecord) {
  if (SystemCalls("syscw:") < 0) GTEST_SKIP() << "the host does not count system calls";
  dos::File f;
  ASSERT_EQ(CreateHost(f, tmp / "MANY.HHG", kRecord), dos::kOk);
  const std::string record = RecordOf('r');
  const long writesBefore = SystemCalls("syscw:");
  for (int i = 0; i < 2000; ++i) dos::WriteRecord(f, record.data());
  dos::Close(f);
  EXPECT_LT(SystemCalls("syscw:") - writesBefore, 20);

  ASSERT_EQ(OpenDos(f, dir + "MANY.HHG", kRecord), dos::kOk);
  std::string back(kRecord, '\0');
  const long readsBefore = SystemCalls("syscr:");
  while (!dos::Eof(f)) dos::ReadRecord(f, back.data());
  EXPECT_LT(SystemCalls("syscr:") - readsBefore, 20);
  dos::Close(f);
}

struct OpenCase {
  const char* Name;  // in the test directory, or with a drive of its own
  int Error;
};

TEST_F(Files, OpensThatFailReportTheDosError) {
  WriteHostFile(tmp / "house.hhg", "x");
  ASSERT_EQ(mkdir((tmp / "sub").c_str(), 0755), 0);
  const OpenCase cases[] = {
      {"MISSING.HHG", dos::kFileNotFound},
      {"NOWHERE\\HOUSE.HHG", dos::kPathNotFound},
      {"SUB", dos::kAccessDenied},
      {"HOUSE.HHG\\X", dos::kPathNotFound},
      {"HOUSE.HHG\\", dos::kPathNotFound},
      {"SUB\\", dos::kAccessDenied},
      {"A:\\HOUSE.HHG", dos::kInvalidDrive},
      {"D:HOUSE.HHG", dos::kInvalidDrive},
      {"", dos::kPathNotFound},
      {"\x01", dos::kPathNotFound},
  };
  for (const OpenCase& c : cases) {
    const std::string name =
        std::strchr(c.Name, ':') != nullptr || c.Name[0] == '\0' ? c.Name : dir + c.Name;
    dos::File f;
    EXPECT_EQ(OpenDos(f, name, kRecord), c.Error) << c.Name;
    EXPECT_FALSE(dos::IsOpen(f));
  }
  dos::File f;
  EXPECT_EQ(OpenDos(f, dir + std::string(90, 'A'), 1), dos::kPathNotFound);
}

// With every descriptor in use, the opens say so (4), even though finding
// the file's host name reads its directories first.
TEST_F(Files, OpensWithoutAFreeDescriptorAreTooManyOpenFiles) {
  WriteHostFile(tmp / "house.hhg", "x");
  EXPECT_EXIT(
      {
        Limit(RLIMIT_NOFILE, 64);
        while (open("/dev/null", O_RDONLY) >= 0) {
        }
        dos::File f;
        _exit(OpenDos(f, dir + "HOUSE.HHG", 1));
      },
      ::testing::ExitedWithCode(dos::kTooManyOpenFiles), "");
}

TEST_F(Files, ARecordReadShortIsRunTimeError100) {
  WriteHostFile(tmp / "short.hhg", RecordOf('a') + "tail");
  EXPECT_EXIT(
      {
        dos::File f;
        if (OpenDos(f, dir + "SHORT.HHG", kRecord) != dos::kOk) _exit(1);
        std::string record(kRecord, '\0');
        dos::ReadRecord(f, record.data());
        dos::ReadRecord(f, record.data());
        _exit(0);
      },
      ::testing::ExitedWithCode(100), "Runtime error 100 at ");
}

// Runs body in a child whose files may grow to limit bytes; a write beyond
// fails instead of raising SIGXFSZ.
void UnderFileSizeLimit(rlim_t limit) {
  std::signal(SIGXFSZ, SIG_IGN);
  Limit(RLIMIT_FSIZE, limit);
}

// In a child: 100 records written to a new file, then the child ends with 0
// (with 1 when the file cannot be made).
[[noreturn]] void WriteHundredRecords(const std::string& name) {
  dos::File f;
  if (CreateHost(f, name, kRecord) != dos::kOk) _exit(1);
  const std::string record = RecordOf('w');
  for (int i = 0; i < 100; ++i) dos::WriteRecord(f, record.data());
  dos::Close(f);
  _exit(0);
}

TEST_F(Files, AWriteRefusedForWantOfRoomIsRunTimeError101) {
  EXPECT_EXIT(
      {
        UnderFileSizeLimit(1000);
        WriteHundredRecords(tmp / "FULL.HHG");
      },
      ::testing::ExitedWithCode(101), "Runtime error 101 at ");
  // what did fit is in the file
  EXPECT_EQ(ReadHostFile(tmp / "FULL.HHG").size(), 1000u);
}

// While run-time errors are trapped the first one is noted with its errno,
// the program goes on, and every later operation does nothing: the record
// that did not fit is never half-written and the buffer is dropped.
TEST_F(Files, ATrappedRunTimeErrorIsNotedAndLaterOperationsDoNothing) {
  EXPECT_EXIT(
      {
        UnderFileSizeLimit(1000);
        platform::TrapRunErrors(true);
        dos::File f;
        if (CreateHost(f, tmp / "FULL.HHG", kRecord) != dos::kOk) _exit(1);
        const std::string record = RecordOf('w');
        for (int i = 0; i < 100; ++i) dos::WriteRecord(f, record.data());
        dos::Flush(f);  // the buffer goes out and finds the limit
        if (!platform::RunErrorTrapped()) _exit(2);
        if (!dos::Eof(f) || dos::WriteBlock(f, record.data(), kRecord) != 0) _exit(3);
        dos::Close(f);
        const platform::TrappedError error = platform::TakeTrappedError();
        if (error.Code != platform::kErrorWriteShort || error.Errno != EFBIG) _exit(4);
        if (platform::RunErrorTrapped()) _exit(5);  // taken: the next file starts afresh
        _exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  EXPECT_LE(ReadHostFile(tmp / "FULL.HHG").size(), 1000u);
}

// The host would end the program with SIGXFSZ at its file-size limit; the
// file services turn that into the refused write it also is.
TEST_F(Files, AFileSizeLimitIs101WithTheSignalAtItsDefault) {
  EXPECT_EXIT(
      {
        std::signal(SIGXFSZ, SIG_DFL);
        Limit(RLIMIT_FSIZE, 1000);
        WriteHundredRecords(tmp / "FULL.HHG");
      },
      ::testing::ExitedWithCode(101), "Runtime error 101 at ");
}

// Blocks go through the buffer; a file without room shows as a short count
// or as a failed FlushBlocks, never as a run-time error, whether the limit
// falls inside the first buffer or far beyond it.
TEST_F(Files, ABlockWrittenShortIsACountNotAnError) {
  for (const std::size_t limit : {3000u, 300000u, 1500000u}) {
    EXPECT_EXIT(
        {
          UnderFileSizeLimit(limit);
          dos::File f;
          if (CreateHost(f, tmp / "FULL", 1) != dos::kOk) _exit(1);
          char buffer[2048] = {};
          bool shortWrite = false;
          for (int i = 0; i < 1000 && !shortWrite; ++i) {
            shortWrite = dos::WriteBlock(f, buffer, sizeof buffer) != sizeof buffer;
          }
          if (!shortWrite) shortWrite = !dos::FlushBlocks(f);
          dos::Close(f);
          _exit(shortWrite && ReadHostFile(tmp / "FULL").size() == limit ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "")
        << "limit " << limit;
  }
}

TEST_F(Files, BlocksThatFitAreAllInTheFileAfterFlushBlocks) {
  dos::File f;
  ASSERT_EQ(CreateHost(f, tmp / "BLOCKS", 1), dos::kOk);
  std::string written;
  for (int i = 0; i < 300; ++i) {
    const std::string block(1000 + i, static_cast<char>('A' + i % 26));
    ASSERT_EQ(dos::WriteBlock(f, block.data(), static_cast<std::uint32_t>(block.size())),
              block.size());
    written += block;
  }
  EXPECT_TRUE(dos::FlushBlocks(f));
  dos::Close(f);
  EXPECT_EQ(ReadHostFile(tmp / "BLOCKS"), written);
}

// Blocks wait in the buffer with the records; every other operation sees
// them where they were written.
TEST_F(Files, BlocksMixWithRecordsReadsSizeAndEnd) {
  dos::File f;
  ASSERT_EQ(CreateHost(f, tmp / "MIX", 4), dos::kOk);
  ASSERT_EQ(dos::WriteBlock(f, "abcdef", 6), 6u);
  EXPECT_EQ(dos::FileSize(f), 1);
  dos::WriteRecord(f, "WXYZ");
  EXPECT_TRUE(dos::Eof(f));
  ASSERT_EQ(dos::WriteBlock(f, "12", 2), 2u);
  dos::Close(f);
  EXPECT_EQ(ReadHostFile(tmp / "MIX"), "abcdefWXYZ12");

  ASSERT_EQ(OpenDos(f, dir + "MIX", 4), dos::kOk);
  char got[8] = {};
  ASSERT_EQ(dos::ReadBlock(f, got, 3), 3u);
  ASSERT_EQ(dos::WriteBlock(f, "--", 2), 2u);
  dos::ReadRecord(f, got);
  EXPECT_EQ(std::string(got, 4), "fWXY");
  EXPECT_FALSE(dos::Eof(f));
  EXPECT_EQ(dos::ReadBlock(f, got, sizeof got), 3u);
  EXPECT_EQ(std::string(got, 3), "Z12");
  EXPECT_TRUE(dos::Eof(f));
  ASSERT_EQ(dos::WriteBlock(f, "!", 1), 1u);
  EXPECT_EQ(dos::FileSize(f), 3);
  dos::Close(f);
  EXPECT_EQ(ReadHostFile(tmp / "MIX"), "abc--fWXYZ12!");
}

TEST_F(Files, AFlushThatFindsNoRoomIs101) {
  EXPECT_EXIT(
      {
        UnderFileSizeLimit(100);
        dos::File f;
        if (CreateHost(f, tmp / "FULL", kRecord) != dos::kOk) _exit(1);
        const std::string record = RecordOf('w');
        dos::WriteRecord(f, record.data());
        dos::WriteRecord(f, record.data());
        dos::Flush(f);
        _exit(0);
      },
      ::testing::ExitedWithCode(101), "Runtime error 101 at ");
}

TEST_F(Files, AFileThatIsNotOpenIsARunTimeError) {
  EXPECT_EXIT(
      {
        dos::File f;
        char record[kRecord];
        dos::ReadRecord(f, record);
        _exit(0);
      },
      ::testing::ExitedWithCode(dos::kFileNotOpen), "Runtime error 103 at ");
  dos::File f;
  dos::Close(f);  // closing a closed file does nothing
  EXPECT_FALSE(dos::IsOpen(f));
}

}  // namespace
