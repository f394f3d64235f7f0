#pragma once
// The cursor: position (1-based), shape as first and last scan line
// (0..15), shown or hidden.
#include <cstdint>

#include "platform/console.h"

namespace kit {

// What the cursor is, as kept with the cell screen.
using CursorInfo = platform::console::Cursor;

CursorInfo GetCursor();
void SetCursorPos(int column, int row);
// Sets the shape and shows the cursor.
void SetCursorShape(std::uint8_t topLine, std::uint8_t bottomLine);
void HideCursor();
void ShowCursor();
// Puts back position, shape and visibility.
void RestoreCursor(const CursorInfo& saved);

}  // namespace kit
