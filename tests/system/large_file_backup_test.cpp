// A large file's backup is the original byte for byte, a load that fails
// leaves nothing behind, and a copy the kernel fails is a read fault, never
// a hang, for a small file and a large one alike.
#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <filesystem>
#include <ostream>
#include <set>
#include <string>

#include "convert/conversion.h"
#include "convert/record_layout.h"
#include "platform/dos/errors.h"
#include "platform/runtime_error.h"
#include "tests/support/conversion_run.h"
#include "tests/support/goods_records.h"
#include "tests/support/pairs.h"

namespace {

std::atomic<bool> failKernelCopies{false};

}  // namespace

// Stands in for the C library's copy_file_range in this test program, so
// that a test can make the kernel's copy fail as a failing disk would.
extern "C" ssize_t copy_file_range(int in, loff_t* inOffset, int out, loff_t* outOffset,
                                   size_t length, unsigned int flags) {
  if (failKernelCopies) {
    errno = EIO;
    return -1;
  }
  return syscall(SYS_copy_file_range, in, inOffset, out, outOffset, length, flags);
}

namespace {

using namespace convert;
using testsupport::HouseholdFile;
using testsupport::RunConversion;
namespace fs = std::filesystem;

// A file of megabytes, far larger than the other tests convert.
constexpr std::int64_t kLargeRecords = 60000;

int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

class LargeBackupTest : public testsupport::WorkDirTest {
 protected:
  void TearDown() override {
    failKernelCopies = false;
    platform::TrapRunErrors(false);
  }
};

TEST_F(LargeBackupTest, ALargeFileConvertsWithItsWholeBackup) {
  const std::string original = HouseholdFile(102, kLargeRecords);
  Put("HOME.HHG", original);
  const testsupport::RunResult r = RunConversion(testsupport::kPair103, "HOME.HHG");
  EXPECT_EQ(r.Outcome.Reached, kConverted);
  EXPECT_EQ(r.Outcome.Backup, BackupResult::Made);
  EXPECT_TRUE(Get("HOME.$HG") == original) << "the backup is not the original byte for byte";
  EXPECT_TRUE(Get("HOME.HHG") == HouseholdFile(103, kLargeRecords));
  EXPECT_EQ(Entries(), (std::set<std::string>{"HOME.HHG", "HOME.$HG"}));
}

// The backup goes to a directory of its own: the copy is made there.
TEST_F(LargeBackupTest, ABackupElsewhereIsCopiedThere) {
  const std::string original = HouseholdFile(102, kLargeRecords);
  Put("HOME.HHG", original);
  fs::create_directory(Path("KEPT"));
  ConversionRequest request;
  request.Pair = &testsupport::kPair103;
  request.Show = nullptr;
  request.Backup.HostPath = Path("KEPT/HOME.$HG");
  platform::Assign(request.Source.FileName, "HOME.HHG");
  EXPECT_EQ(ConvertFile(request).Reached, kConverted);
  EXPECT_TRUE(Get("KEPT/HOME.$HG") == original);
  EXPECT_EQ(testsupport::NamesIn(Path("KEPT")), std::set<std::string>{"HOME.$HG"});
}

// A file that fails to load: no backup, no other name,
// the original as it was, and no descriptor left open.
struct FailedLoad {
  const char* Why;
  bool ParentOnFirst;      // the first record has a parent
  std::size_t HeapBudget;  // too small for the nodes
};

void PrintTo(const FailedLoad& way, std::ostream* out) { *out << way.Why; }

class FailedLoadTest : public LargeBackupTest, public testing::WithParamInterface<FailedLoad> {};

TEST_P(FailedLoadTest, LeavesNothingBehind) {
  std::string original = HouseholdFile(102, kLargeRecords);
  if (GetParam().ParentOnFirst) {
    SetLink(reinterpret_cast<std::uint8_t*>(original.data()), kLayout102.ParentLink, 1);
  }
  Put("HOME.HHG", original);
  testsupport::StartConverter(GetParam().HeapBudget);
  const int before = OpenDescriptors();
  const testsupport::RunResult r = RunConversion(testsupport::kPair103, "HOME.HHG");
  EXPECT_FALSE(r.Loaded);
  EXPECT_NE(r.Outcome.Reached, kConverted);
  EXPECT_EQ(OpenDescriptors(), before) << "a descriptor of the conversion is still open";
  EXPECT_EQ(Entries(), std::set<std::string>{"HOME.HHG"});
  EXPECT_TRUE(Get("HOME.HHG") == original);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, FailedLoadTest,
    testing::Values(FailedLoad{"ParentOnTheFirstRecord", true, std::size_t{1} << 28},
                    FailedLoad{"NotEnoughMemory", false, std::size_t{1} << 20}),
    [](const testing::TestParamInfo<FailedLoad>& way) { return way.param.Why; });

// The kernel's copy fails with an I/O error, for a small file and a large
// one: read fault 30 in the backup
// step, no backup, the original untouched.
class FailedCopyTest : public LargeBackupTest, public testing::WithParamInterface<std::int64_t> {};

TEST_P(FailedCopyTest, IsAReadFault) {
  const std::string original = HouseholdFile(102, GetParam());
  Put("HOME.HHG", original);
  platform::TrapRunErrors(true);
  failKernelCopies = true;
  ConversionRequest request;
  request.Pair = &testsupport::kPair103;
  request.Show = nullptr;
  platform::Assign(request.Source.FileName, "HOME.HHG");
  const Outcome outcome = ConvertFile(request);
  EXPECT_EQ(outcome.RunTimeError, platform::dos::kReadFault);
  EXPECT_EQ(outcome.RunTimeStep, Step::Backup);
  EXPECT_EQ(outcome.RunTimeErrno, EIO);
  EXPECT_NE(outcome.Reached, kConverted);
  EXPECT_EQ(Entries(), std::set<std::string>{"HOME.HHG"});
  EXPECT_TRUE(Get("HOME.HHG") == original);
}

INSTANTIATE_TEST_SUITE_P(Sizes, FailedCopyTest, testing::Values(50, kLargeRecords));

}  // namespace
