#pragma once
// The cursor: position (1-based), shape as first and last scan line
// (0..15), shown or hidden.
#include <cstdint>

namespace kit {

struct CursorInfo {
  int Column;
  int Row;
  std::uint8_t TopLine;
  std::uint8_t BottomLine;
  bool Visible;
};

CursorInfo GetCursor();
void SetCursorPos(int column, int row);
// Sets the shape and shows the cursor.
void SetCursorShape(std::uint8_t topLine, std::uint8_t bottomLine);
void HideCursor();
void ShowCursor();
// Puts back position, shape and visibility.
void RestoreCursor(const CursorInfo& saved);

}  // namespace kit
