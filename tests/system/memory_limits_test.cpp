// The heap and the conversion under the address-space and data limits
// (ulimit -v, -d), each in a child process that sets the limit.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

#include "convert/conversion.h"
#include "platform/heap.h"
#include "tests/support/child_run.h"
#include "tests/support/conversion_run.h"
#include "tests/support/pairs.h"
#include "tools/hhg_shapes.h"

#if defined(__SANITIZE_ADDRESS__)
#define HHG_NO_LIMITS 1  // the sanitizer's own reservations do not fit a limit
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HHG_NO_LIMITS 1
#endif
#endif

namespace {

using testsupport::InChild;
namespace heap = platform::heap;
namespace fs = std::filesystem;

constexpr std::size_t kMiB = std::size_t{1} << 20;

// The process's address space and data in use, in bytes.
void InUse(std::size_t& addressSpace, std::size_t& data) {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  unsigned long size = 0, resident = 0, shared = 0, text = 0, lib = 0, dataPages = 0;
  if (f == nullptr || std::fscanf(f, "%lu %lu %lu %lu %lu %lu", &size, &resident, &shared, &text,
                                  &lib, &dataPages) != 6) {
    _exit(90);
  }
  std::fclose(f);
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  addressSpace = size * page;
  data = dataPages * page;
}

// Sets the limit to what is in use, without a heap, plus room.
void Limit(int resource, std::size_t room) {
  heap::Start(0);
  std::size_t addressSpace = 0, data = 0;
  InUse(addressSpace, data);
  const rlim_t to = (resource == RLIMIT_AS ? addressSpace : data) + room;
  const struct rlimit limit = {to, to};
  if (setrlimit(resource, &limit) != 0) _exit(91);
}

struct LimitCase {
  const char* Name;
  int Resource;
};

void PrintTo(const LimitCase& c, std::ostream* os) { *os << c.Name; }

class HeapUnderLimit : public testing::TestWithParam<LimitCase> {};

// The default budget is cut to what the limit leaves, and all of it can be
// had and used.
TEST_P(HeapUnderLimit, TheBudgetIsWhatTheLimitLeaves) {
#ifdef HHG_NO_LIMITS
  GTEST_SKIP() << "not under the address sanitizer";
#endif
  const int code = InChild([] {
    Limit(GetParam().Resource, 64 * kMiB);
    heap::Start(heap::DefaultBudget());
    const std::size_t budget = heap::Budget();
    if (budget < 16 * kMiB) return 1;
    if (budget > 64 * kMiB) return 2;
    auto* block = static_cast<unsigned char*>(heap::Allocate(heap::MaxAvail()));
    if (block == nullptr) return 3;
    for (std::size_t i = 0; i < budget - 8; i += 4096) block[i] = 1;
    return 0;
  });
  EXPECT_EQ(code, 0);
}

INSTANTIATE_TEST_SUITE_P(Limits, HeapUnderLimit,
                         testing::Values(LimitCase{"AddressSpace", RLIMIT_AS},
                                         LimitCase{"Data", RLIMIT_DATA}),
                         [](const testing::TestParamInfo<LimitCase>& param) {
                           return std::string(param.param.Name);
                         });

class ConversionUnderLimit : public testsupport::WorkDirTest {};

// Under an address-space limit a small file converts, and a file too large
// for what the limit leaves fails part-way with the message, untouched and
// without a backup.
TEST_F(ConversionUnderLimit, ASmallFileConvertsAndALargeOneRunsOutOfMemory) {
#ifdef HHG_NO_LIMITS
  GTEST_SKIP() << "not under the address sanitizer";
#endif
  hhggen::ShapeOptions o;
  o.TheShape = hhggen::Shape::Household;
  o.PresentLink = 0;
  o.ChildParent = 0;
  o.Records = 1000;
  const std::string small = hhggen::GenerateBytes(o);
  o.Records = 600000;  // 70 MB of nodes
  const std::string large = hhggen::GenerateBytes(o);
  Put("SMALL.HHG", small);
  Put("LARGE.HHG", large);
  const int code = InChild([] {
    Limit(RLIMIT_AS, 64 * kMiB);
    testsupport::StartConverter(heap::DefaultBudget());
    if (!testsupport::RunConversion(testsupport::kPair103, "SMALL.HHG").Loaded) return 1;
    const auto result = testsupport::RunConversion(testsupport::kPair103, "LARGE.HHG");
    if (result.Loaded) return 2;
    if (result.Messages != std::vector<std::string>{" Not enough memory to add record "}) return 3;
    if (heap::PeakUsed() < 8 * kMiB) return 4;  // part-way, not at the first record
    return 0;
  });
  EXPECT_EQ(code, 0);
  o.Records = 1000;
  o.Version = 103;
  o.PresentLink = 2;
  o.ChildParent = 2;
  EXPECT_TRUE(Get("SMALL.HHG") == hhggen::GenerateBytes(o));
  EXPECT_TRUE(Get("SMALL.$HG") == small);
  EXPECT_TRUE(Get("LARGE.HHG") == large);
  EXPECT_EQ(Entries(), (std::set<std::string>{"SMALL.HHG", "SMALL.$HG", "LARGE.HHG"}));
}

}  // namespace
