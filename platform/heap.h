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

template <typename T>
T* New() {
  void* p = Allocate(sizeof(T));
  return p ? new (p) T() : nullptr;
}

Mark TakeMark();

// Frees every block allocated since the mark was taken.
void Release(Mark mark);

}  // namespace platform::heap
