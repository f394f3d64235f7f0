#pragma once
// Copies of the screen's cells (character and attribute byte each) to
// memory and back, from the first cell on.
#include <cstddef>

namespace kit {

// Bytes of a whole-screen copy: ScreenRows x 160.
std::size_t ScreenBytes();

// Two bytes a cell, character then attribute; at most the screen's cells.
void SaveScreen(void* block, std::size_t cells);
void RestoreScreen(const void* block, std::size_t cells);

inline std::size_t ScreenCells() { return ScreenBytes() / 2; }

}  // namespace kit
