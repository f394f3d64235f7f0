/*
 * Copies the screen into a new heap block, checking for room first; callers must be ready for
 * nullptr.
 */
#include "picker/screen_save.h"

#include "kit/screen_copy.h"
#include "platform/heap.h"

namespace picker {

void* SaveScreenOnHeap() {
  const std::size_t bytes = kit::ScreenBytes();
  if (platform::heap::MaxAvail() < bytes) return nullptr;
  void* copy = platform::heap::Allocate(bytes);
  if (copy) kit::SaveScreen(copy, kit::ScreenCells());
  return copy;
}

}  // namespace picker
