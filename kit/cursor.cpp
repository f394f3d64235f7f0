/*
 * Reads and changes the one cursor record held by the console screen, shared by all callers.
 */
#include "kit/cursor.h"

namespace kit {
namespace {

CursorInfo& TheCursor() { return platform::console::TheScreen().TheCursor; }

}  // namespace

// Gives a copy, so later changes leave it alone and RestoreCursor can put it back.
CursorInfo GetCursor() { return TheCursor(); }

void SetCursorPos(int column, int row) {
  TheCursor().Column = column;
  TheCursor().Row = row;
}

void SetCursorShape(std::uint8_t topLine, std::uint8_t bottomLine) {
  TheCursor().TopLine = topLine;
  TheCursor().BottomLine = bottomLine;
  TheCursor().Visible = true;
}

void HideCursor() { TheCursor().Visible = false; }

void ShowCursor() { TheCursor().Visible = true; }

void RestoreCursor(const CursorInfo& saved) { TheCursor() = saved; }

}  // namespace kit
