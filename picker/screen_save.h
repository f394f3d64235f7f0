#pragma once
// The whole screen saved into a block of the heap, for a window or box drawn
// over it and taken away again.
namespace picker {

// A new block of ScreenBytes holding the screen's cells; nullptr, with
// nothing allocated, when the heap has no free block of that size.
void* SaveScreenOnHeap();

}  // namespace picker
