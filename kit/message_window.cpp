#include "kit/message_window.h"

#include "kit/screen_write.h"

namespace kit {
namespace {

namespace console = platform::console;

// Visits the window's cells row by row, the same order for saving and
// putting back; cells off the screen are left out.
template <typename Visit>
void ForEachCell(const MessageWindow& window, Visit visit) {
  int index = 0;
  for (int row = window.Top; row <= window.Bottom; ++row) {
    for (int column = window.Left; column <= window.Right; ++column) {
      if (OnScreen(column, row)) visit(console::CellAt(column, row), index++);
    }
  }
}

}  // namespace

void OpenMessageWindow(MessageWindow& window, int column, int row, int fore, int back, int style,
                       std::string_view text) {
  if (window.Open) CloseMessageWindow(window);
  const std::string_view shown = text.substr(0, kMessageMax);
  const int length = static_cast<int>(shown.size());
  window.Left = column;
  window.Top = row;
  window.Right = column + length + 1;
  window.Bottom = row + 2;
  window.SavedCursor = GetCursor();
  ForEachCell(window, [&](const console::Cell& cell, int i) { window.Saved[i] = cell; });
  window.Open = true;

  DrawBox(window.Left, window.Top, window.Right, window.Bottom, fore, back, style, true);
  // The text stays inside the window: what would run past column 80 is cut.
  if (OnScreen(column + 1, row + 1)) {
    const auto room = static_cast<std::size_t>(console::kColumns - column);
    WriteAt(column + 1, row + 1, fore, back, shown.substr(0, room));
  }
}

void CloseMessageWindow(MessageWindow& window) {
  if (!window.Open) return;
  ForEachCell(window, [&](console::Cell& cell, int i) { cell = window.Saved[i]; });
  RestoreCursor(window.SavedCursor);
  window.Open = false;
}

}  // namespace kit
