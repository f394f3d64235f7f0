/*
 * Moves character and attribute pairs between the screen's cells and a block owned by the caller.
 * Both directions limit the count to the current screen, and the block must hold two bytes for
 * each cell copied. The cursor is not part of the copy.
 */
#include "kit/screen_copy.h"

#include <algorithm>
#include <cstdint>

#include "platform/console.h"

namespace kit {
namespace {

namespace console = platform::console;

// On 25 rows of 80 columns, a request for 5000 cells copies 2000, or 4000 bytes.
std::size_t CellsToCopy(std::size_t cells) { return std::min(cells, ScreenCells()); }

}  // namespace

std::size_t ScreenBytes() {
  return static_cast<std::size_t>(console::ScreenRows()) * console::kColumns * 2;
}

void SaveScreen(void* block, std::size_t cells) {
  auto* bytes = static_cast<std::uint8_t*>(block);
  const console::Cell* screen = console::TheScreen().Cells;
  for (std::size_t i = 0; i < CellsToCopy(cells); ++i) {
    bytes[2 * i] = screen[i].Ch;
    bytes[2 * i + 1] = screen[i].Attr;
  }
}

void RestoreScreen(const void* block, std::size_t cells) {
  const auto* bytes = static_cast<const std::uint8_t*>(block);
  console::Cell* screen = console::TheScreen().Cells;
  for (std::size_t i = 0; i < CellsToCopy(cells); ++i) {
    screen[i].Ch = bytes[2 * i];
    screen[i].Attr = bytes[2 * i + 1];
  }
}

}  // namespace kit
