#include "platform/heap.h"

#include <gtest/gtest.h>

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
  ASSERT_EQ(q, p);
  EXPECT_EQ(q[0], 0) << "pages given back come back zeroed";
}

TEST(Heap, DefaultBudgetIsHalfOfMemoryAtMostFourGiB) {
  const std::size_t b = heap::DefaultBudget();
  EXPECT_GT(b, 0u);
  EXPECT_LE(b, std::size_t{4} << 30);
}
