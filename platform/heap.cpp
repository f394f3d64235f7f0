#include "platform/heap.h"

#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <limits>

#if defined(__SANITIZE_ADDRESS__)
#define HHG_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HHG_ASAN 1
#endif
#endif
#ifdef HHG_ASAN
#include <sanitizer/asan_interface.h>
#define POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define POISON(p, n) ((void)(p), (void)(n))
#define UNPOISON(p, n) ((void)(p), (void)(n))
#endif

namespace platform::heap {
namespace {

constexpr std::size_t kAlign = 8;
constexpr std::size_t kGiveBackFrom = 1 << 20;  // return pages of larger releases
constexpr std::size_t kCommitFrom = 64 << 10;   // fewer pages are not committed ahead

// One reserved region of address space; pages are committed as they are
// touched, so a large budget costs nothing until it is used.
struct Region {
  unsigned char* Base = nullptr;
  std::size_t Reserved = 0;
  std::size_t Budget = 0;
  std::size_t Top = 0;
  std::size_t Peak = 0;
};

Region region;

std::size_t PageSize() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

std::size_t RoundUp(std::size_t n, std::size_t to) { return (n + to - 1) / to * to; }

constexpr std::size_t kMiB = std::size_t{1} << 20;
constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

// The process's address space and its data (and stack) in use, in bytes.
bool MemoryInUse(std::size_t& addressSpace, std::size_t& data) {
  std::FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return false;
  unsigned long size = 0, resident = 0, shared = 0, text = 0, lib = 0, dataPages = 0;
  const int got =
      std::fscanf(f, "%lu %lu %lu %lu %lu %lu", &size, &resident, &shared, &text, &lib, &dataPages);
  std::fclose(f);
  if (got != 6) return false;
  addressSpace = size * PageSize();
  data = dataPages * PageSize();
  return true;
}

// What a limit leaves above what is in use; kNoLimit without one.
std::size_t LeftUnder(int resource, std::size_t inUse) {
  struct rlimit limit {};
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return kNoLimit;
  const auto cur = static_cast<std::size_t>(limit.rlim_cur);
  return cur > inUse ? cur - inUse : 0;
}

// The most the heap may take under the address-space and data limits
// (ulimit -v, -d): what they leave, less a share for the program's own
// allocations outside the heap (the terminal, file buffers, directory
// reads).
std::size_t RoomUnderLimits() {
  std::size_t addressSpace = 0;
  std::size_t data = 0;
  if (!MemoryInUse(addressSpace, data)) return kNoLimit;
  const std::size_t left =
      std::min(LeftUnder(RLIMIT_AS, addressSpace), LeftUnder(RLIMIT_DATA, data));
  if (left == kNoLimit) return kNoLimit;
  if (left <= 32 * kMiB) return left / 2;
  return left - std::max(left / 4, 16 * kMiB);
}

}  // namespace

void Start(std::size_t budget) {
  if (region.Base) {
    UNPOISON(region.Base, region.Reserved);
    munmap(region.Base, region.Reserved);
    region = Region{};
  }
  // Smaller reservations are tried until one is granted.
  for (budget = std::min(budget, RoomUnderLimits());; budget /= 2) {
    const std::size_t reserve = RoundUp(std::max<std::size_t>(budget, 1), PageSize());
    void* p = mmap(nullptr, reserve, PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (p != MAP_FAILED) {
      region.Base = static_cast<unsigned char*>(p);
      region.Reserved = reserve;
      region.Budget = budget;
      break;
    }
    if (budget == 0) return;  // no address space at all: a heap with nothing to give
  }
  POISON(region.Base, region.Reserved);
}

std::size_t DefaultBudget() {
  const long pages = sysconf(_SC_PHYS_PAGES);
  const std::size_t physical =
      pages > 0 ? static_cast<std::size_t>(pages) * PageSize() : (std::size_t{1} << 30);
  return std::min<std::size_t>(physical / 2, std::size_t{4} << 30);
}

std::size_t Budget() { return region.Budget; }
std::size_t Used() { return region.Top; }
std::size_t PeakUsed() { return region.Peak; }

std::size_t MaxAvail() {
  const std::size_t top = RoundUp(region.Top, kAlign);
  return top >= region.Budget ? 0 : region.Budget - top;
}

void* Allocate(std::size_t size) {
  if (!region.Base || size > MaxAvail()) return nullptr;
  const std::size_t at = RoundUp(region.Top, kAlign);
  region.Top = at + size;
  region.Peak = std::max(region.Peak, region.Top);
  UNPOISON(region.Base + at, size);
  return region.Base + at;
}

void* AllocateRun(std::size_t size, std::size_t count, std::size_t& made) {
  made = 0;
  const std::size_t avail = MaxAvail();
  if (!region.Base || count == 0 || size > avail) return nullptr;
  const std::size_t stride = RoundUp(size, kAlign);
  made = std::min(count, (avail - size) / stride + 1);
  const std::size_t at = RoundUp(region.Top, kAlign);
  region.Top = at + (made - 1) * stride + size;
  region.Peak = std::max(region.Peak, region.Top);
  UNPOISON(region.Base + at, region.Top - at);
  return region.Base + at;
}

void CommitPages(std::size_t bytes) {
  if (!region.Base) return;
  const std::size_t from = RoundUp(region.Top, PageSize());
  const std::size_t to = RoundUp(std::min(region.Top + bytes, region.Budget), PageSize());
  // A few pages fault in as cheaply as they are committed; a kernel that
  // refuses to commit them lets them fault in as they are used.
  if (to >= from + kCommitFrom) madvise(region.Base + from, to - from, MADV_POPULATE_WRITE);
}

Mark TakeMark() { return region.Top; }

Mark MarkOf(const void* p) {
  return static_cast<std::size_t>(static_cast<const unsigned char*>(p) - region.Base);
}

void Release(Mark mark) {
  if (mark >= region.Top) return;
  const std::size_t freed = region.Top - mark;
  POISON(region.Base + mark, freed);
  if (freed >= kGiveBackFrom) {
    const std::size_t from = RoundUp(mark, PageSize());
    const std::size_t to = RoundUp(region.Top, PageSize());
    if (to > from) madvise(region.Base + from, to - from, MADV_DONTNEED);
  }
  region.Top = mark;
}

}  // namespace platform::heap
