#pragma once
// The message window: a framed one-line window that saves the cells under it
// and the cursor, and puts them back when it is removed. It keeps its copy
// in itself, so it works when the heap is exhausted.
#include <string_view>

#include "kit/cursor.h"
#include "platform/console.h"

namespace kit {

constexpr int kMessageMax = 80;

struct MessageWindow {
  int Left = 0, Top = 0, Right = 0, Bottom = 0;
  CursorInfo SavedCursor{};
  platform::console::Cell Saved[3 * (kMessageMax + 2)];
  bool Open = false;
};

// Shows at most the first 80 characters of text, L of them: a frame from
// (column, row) to (column + L + 1, row + 2) in the given style, frame and
// inside in fore on back, the text at (column + 1, row + 1).
void OpenMessageWindow(MessageWindow& window, int column, int row, int fore, int back, int style,
                       std::string_view text);
void CloseMessageWindow(MessageWindow& window);

}  // namespace kit
