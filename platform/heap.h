#pragma once
// The heap of the system's own allocations: a fixed budget, marks that free
// everything allocated since, and the largest block that can still be had.
// Callers test MaxAvail before every allocation; Allocate refuses (nullptr)
// rather than go over the budget.
#include <cstddef>
#include <new>

namespace platform::heap {

using Mark = std::size_t;

// Starts a new, empty heap with the given budget in bytes, cut to what the
// address-space and data limits leave (ulimit -v, -d; with room kept for
// allocations outside the heap), and smaller still while the host refuses
// to reserve it; anything of the previous heap is gone.
void Start(std::size_t budget);

// Half of the machine's physical memory, at most 4 GiB.
std::size_t DefaultBudget();

std::size_t Budget();
std::size_t Used();
std::size_t PeakUsed();

// The largest block that one Allocate can still give.
std::size_t MaxAvail();

// A block of the given size aligned to 8 bytes, or nullptr when it does not fit.
void* Allocate(std::size_t size);

// Up to count blocks of size bytes, laid out as that many Allocate calls in
// a row would lay them (each RoundUp(size, 8) after the one before), as many
// as fit: the first block, or nullptr when not one fits; made tells how many.
void* AllocateRun(std::size_t size, std::size_t count, std::size_t& made);

template <typename T>
T* New() {
  void* p = Allocate(sizeof(T));
  return p ? new (p) T() : nullptr;
}

// Commits the pages of the next bytes of the heap (within the budget) in
// one call, ahead of the allocations that will use them, so they do not
// fault in one by one.
void CommitPages(std::size_t bytes);

Mark TakeMark();

// The mark that frees the block of the heap at p and everything allocated
// after it.
Mark MarkOf(const void* p);

// Frees every block allocated since the mark was taken.
void Release(Mark mark);

}  // namespace platform::heap
