/*
 * Picks block or underline from the scan lines: 6..7 means an 8-line cell, and 6 is not below 4,
 * so underline.
 */
#include "platform/terminal/cursor_shape.h"

namespace platform::terminal {

bool BlockCursor(std::uint8_t topLine, std::uint8_t bottomLine) {
  const int cellLines = (bottomLine & 0x0F) < 8 ? 8 : 16;
  return (topLine & 0x0F) < cellLines / 2;
}

int CursorStyle(std::uint8_t topLine, std::uint8_t bottomLine) {
  return BlockCursor(topLine, bottomLine) ? 1 : 3;
}

}  // namespace platform::terminal
