#include "kit/cursor.h"

#include "platform/console.h"

namespace kit {
namespace {

platform::console::Cursor& TheCursor() { return platform::console::TheScreen().TheCursor; }

}  // namespace

CursorInfo GetCursor() {
  const platform::console::Cursor& c = TheCursor();
  return {c.Column, c.Row, c.TopLine, c.BottomLine, c.Visible};
}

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

void RestoreCursor(const CursorInfo& saved) {
  TheCursor() = {saved.Column, saved.Row, saved.TopLine, saved.BottomLine, saved.Visible};
}

}  // namespace kit
