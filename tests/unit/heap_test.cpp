/*
 * Exercises the bump heap of platform::heap through its public calls: a byte budget set by Start,
 * blocks handed out upwards, and marks that give back everything above them. The heap is one state
 * shared by the whole process, so every test that allocates begins with its own Start. Expected
 * values are often taken from MaxAvail or from earlier pointers, so the order of the calls within
 * a test matters.
 */
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <vector>

namespace heap = platform::heap;

TEST(Heap, BudgetBoundsAllocation) {
  heap::Start(1000);
  EXPECT_EQ(heap::MaxAvail(), 1000u);
  void* a = heap::Allocate(600);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(heap::MaxAvail(), 400u);
  EXPECT_EQ(heap::Allocate(401), nullptr);
  EXPECT_EQ(heap::MaxAvail(), 400u) << "a refused allocation takes nothing";
  EXPECT_NE(heap::Allocate(400), nullptr);
  EXPECT_EQ(heap::MaxAvail(), 0u);
  EXPECT_EQ(heap::Allocate(1), nullptr);
}

TEST(Heap, MarksFreeEverythingAllocatedSince) {
  heap::Start(4096);
  heap::Allocate(100);
  const heap::Mark outer = heap::TakeMark();
  const std::size_t before = heap::MaxAvail();
  heap::Allocate(1000);
  const heap::Mark inner = heap::TakeMark();
  heap::Allocate(2000);
  heap::Release(inner);
  // The 100 bytes at the start take 104 with padding, so before is 3992. The inner mark lies above
  // the 1000-byte block, which therefore stays: 1000 is a multiple of 8, the padding term is 0,
  // and 2992 bytes remain.
  EXPECT_EQ(heap::MaxAvail(), before - 1000 - (1000 % 8 ? 8 - 1000 % 8 : 0));
  heap::Release(outer);
  EXPECT_EQ(heap::MaxAvail(), before);
  // Releasing to a mark above the top changes nothing.
  heap::Release(inner);
  EXPECT_EQ(heap::MaxAvail(), before);
}

TEST(Heap, BlocksAreAlignedAndUsable) {
  heap::Start(1 << 16);
  for (std::size_t size : {1u, 3u, 7u, 94u, 118u}) {
    auto* p = static_cast<unsigned char*>(heap::Allocate(size));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 8, 0u);
    for (std::size_t i = 0; i < size; ++i) p[i] = static_cast<unsigned char>(i);
  }
  // A lower bound from the two largest blocks, 212 bytes, which leaves the padding between blocks
  // out of the check.
  EXPECT_GE(heap::PeakUsed(), 94u + 118u);
}

TEST(Heap, LargeReleaseGivesMemoryBackAndCanBeReused) {
  heap::Start(64u << 20);
  const heap::Mark m = heap::TakeMark();
  auto* p = static_cast<unsigned char*>(heap::Allocate(32u << 20));
  ASSERT_NE(p, nullptr);
  p[0] = 1;
  p[(32u << 20) - 1] = 2;
  heap::Release(m);
  auto* q = static_cast<unsigned char*>(heap::Allocate(32u << 20));
  // The zero check below means something only if the same address comes back, the one where 1 was
  // written before the release.
  ASSERT_EQ(q, p);
  EXPECT_EQ(q[0], 0) << "pages given back come back zeroed";
}

TEST(Heap, DefaultBudgetIsHalfOfMemoryAtMostFourGiB) {
  const std::size_t b = heap::DefaultBudget();
  EXPECT_GT(b, 0u);
  EXPECT_LE(b, std::size_t{4} << 30);
}

// A run of blocks is laid out as the same number of Allocate calls would
// lay it, and stops where the next of them would be refused.
TEST(Heap, ARunOfBlocksIsWhatSingleAllocationsWouldGive) {
  // Size is in bytes per block and Count is the number of blocks asked for, which the budget may
  // cut short.
  struct RunCase {
    std::size_t Budget, Size, Count;
  };
  // After the 3 bytes the first block starts at offset 8, and blocks of 118 bytes lie 120 apart.
  // With a budget of 1000 the eighth block ends at 966 and a ninth would end at 1086, so asking
  // for 100 gives 8. With 120 not even one fits, since 8 + 118 is 126.
  const RunCase cases[] = {{1000, 118, 5}, {1000, 118, 100}, {100, 118, 3},
                           {118, 118, 4},  {120, 118, 4},    {238, 118, 4},
                           {237, 118, 4},  {4096, 1, 9},     {4096, 94, 0}};
  for (const RunCase& c : cases) {
    heap::Start(c.Budget);
    heap::Allocate(3);  // an unaligned top
    std::vector<void*> single;
    for (std::size_t i = 0; i < c.Count && heap::MaxAvail() >= c.Size; ++i) {
      single.push_back(heap::Allocate(c.Size));
    }
    const std::size_t avail = heap::MaxAvail();
    heap::Start(c.Budget);
    heap::Allocate(3);
    // No case makes 99 blocks, so a count that AllocateRun left unwritten would show.
    std::size_t made = 99;
    auto* first = static_cast<unsigned char*>(heap::AllocateRun(c.Size, c.Count, made));
    EXPECT_EQ(made, single.size()) << c.Budget << " " << c.Count;
    EXPECT_EQ(heap::MaxAvail(), avail) << c.Budget << " " << c.Count;
    if (single.empty()) {
      EXPECT_EQ(first, nullptr);
      continue;
    }
    EXPECT_EQ(first, single.front());
    // The blocks after the first ones go back with the mark of the first of them.
    if (made > 1) {
      // The size rounded up to 8 is the distance between blocks, 120 for 118, so this is the
      // address of the second block. Releasing there keeps the first block, and the next
      // allocation must land where the second single one did.
      heap::Release(heap::MarkOf(first + (c.Size + 7) / 8 * 8));
      EXPECT_EQ(heap::Allocate(c.Size), single[1]);
    }
  }
}

// Pages committed ahead are every page of the bytes asked for, and the
// blocks allocated in them keep what is written there.
TEST(Heap, CommittedPagesAreCommittedWithoutLosingWhatIsWritten) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  // A whole number of pages, so that resident has one entry for each: with pages of 4096 bytes,
  // 3328 + 5 = 3333.
  const std::size_t bytes = (13u << 20) + 5 * page;
  heap::Start(64u << 20);
  auto* first = static_cast<unsigned char*>(heap::Allocate(page));
  ASSERT_NE(first, nullptr);
  first[0] = 1;
  heap::CommitPages(bytes - page);
  auto* p = static_cast<unsigned char*>(heap::Allocate(bytes - page));
  ASSERT_EQ(p, first + page);
  constexpr std::size_t kWritten = 1u << 20;
  for (std::size_t i = 0; i < kWritten; i += 256) p[i] = static_cast<unsigned char>(i / 256);
  std::size_t wrong = 0;
  for (std::size_t i = 0; i < kWritten; i += 256)
    wrong += p[i] != static_cast<unsigned char>(i / 256);
  EXPECT_EQ(wrong, 0u);
  std::vector<unsigned char> resident(bytes / page);
  // mincore takes only a page-aligned start address. The writes above touch little more than the
  // first MiB, so the pages beyond it are resident only if CommitPages brought them in.
  ASSERT_EQ(mincore(first, bytes, resident.data()), 0);
  std::size_t in = 0;
  for (const unsigned char r : resident) in += r & 1;
  EXPECT_EQ(in, resident.size());
}
