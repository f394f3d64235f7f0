#pragma once
// The cursor's shape on a terminal: a block when its first scan line lies
// in the upper half of the cell, an underline otherwise.
#include <cstdint>

namespace platform::terminal {

// True for a block. A shape whose last scan line is 0..7 is taken in an
// 8-line cell (the usual underline is 6..7), any other in a 16-line cell.
bool BlockCursor(std::uint8_t topLine, std::uint8_t bottomLine);

// The DECSCUSR style of a shape: 1 blinking block, 3 blinking underline.
int CursorStyle(std::uint8_t topLine, std::uint8_t bottomLine);

}  // namespace platform::terminal
