/*
 * Draws into the cell array in memory, by two routes that treat the edges differently. Texts go
 * through WriteAttr, which turns the position into one linear offset and so runs on into the next
 * row. Frames, lines and rectangles go through PutCell, which checks each cell and drops those off
 * the screen, so a box partly outside shows only its visible part.
 */
#include "kit/screen_write.h"

#include "platform/console.h"

namespace kit {
namespace {

namespace console = platform::console;

constexpr std::uint16_t kColourSegment = 0xB800;
constexpr std::uint16_t kMonoSegment = 0xB000;

// Only VideoSegment and Monochrome report this value; the drawing here goes to the cell array
// whatever it holds.
std::uint16_t videoSegment = kColourSegment;

// One cell of a frame, line or rectangle; cells off the screen are skipped.
void PutCell(int column, int row, std::uint8_t ch, std::uint8_t attr) {
  if (!OnScreen(column, row)) return;
  console::Cell& cell = console::CellAt(column, row);
  cell.Ch = ch;
  cell.Attr = attr;
}

void FillRow(int fromColumn, int toColumn, int row, std::uint8_t ch, std::uint8_t attr) {
  for (int column = fromColumn; column <= toColumn; ++column) PutCell(column, row, ch, attr);
}

}  // namespace

int ScreenRows() { return console::ScreenRows(); }

bool OnScreen(int column, int row) {
  return column >= 1 && column <= console::kColumns && row >= 1 && row <= ScreenRows();
}

std::uint16_t VideoSegment() { return videoSegment; }

bool Monochrome() { return videoSegment == kMonoSegment; }

void ScreenWriteStartup() {
  // The back end is asked only when there is one; without it the display counts as colour.
  const bool mono = console::HasBackend() && console::Current().Monochrome();
  videoSegment = mono ? kMonoSegment : kColourSegment;
}

// The text goes into consecutive cells as into video memory: past column 80
// it goes on at column 1 of the next row, and it stops at the last cell.
void WriteAttr(int column, int row, std::uint8_t attr, std::string_view text) {
  const int cells = console::kColumns * ScreenRows();
  // Column 79 of row 2 gives 80 + 78 = 158, so "abc" fills columns 79 and 80 and puts its "c" at
  // column 1 of row 3. A start before the first cell gives a negative offset, and characters are
  // passed over until it reaches 0.
  int offset = (row - 1) * console::kColumns + (column - 1);
  for (char ch : text) {
    if (offset >= cells) return;
    if (offset >= 0) {
      console::Cell& cell = console::TheScreen().Cells[offset];
      cell.Ch = static_cast<std::uint8_t>(ch);
      cell.Attr = attr;
    }
    ++offset;
  }
}

void WriteAt(int column, int row, int fore, int back, std::string_view text) {
  WriteAttr(column, row, Attr(fore, back), text);
}

void ClearRect(int left, int top, int right, int bottom, int fore, int back) {
  for (int row = top; row <= bottom; ++row) FillRow(left, right, row, ' ', Attr(fore, back));
}

// The values follow the member order of FrameChars: four corners, horizontal, vertical, separator
// and its two ends.
FrameChars FrameOf(int style) {
  switch (style) {
    case 0:
    case 5:
      return {' ', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    case 1:
    case 6:
      return {218, 191, 192, 217, 196, 179, 196, 195, 180};
    case 2:
    case 7:
      return {201, 187, 200, 188, 205, 186, 205, 204, 185};
    case 3:
    case 8:
      return {214, 183, 211, 189, 196, 186, 196, 199, 182};
    case 4:
    case 9:
      return {213, 184, 212, 190, 205, 179, 205, 198, 181};
    default: {
      // The cast keeps the low byte, so style 42 draws with "*" and style 298 does the same.
      const auto ch = static_cast<std::uint8_t>(style);
      return {ch, ch, ch, ch, ch, ch, ch, ' ', ' '};
    }
  }
}

void DrawBox(int left, int top, int right, int bottom, int fore, int back, int style,
             bool clearInside) {
  // Without this return the corners would still be drawn for a reversed box, since PutCell checks
  // only the screen's edges.
  if (right < left || bottom < top) return;
  const FrameChars f = FrameOf(style);
  const std::uint8_t attr = Attr(fore, back);
  // A box one or two cells wide or high has no inside; the range is then reversed and ClearRect
  // does nothing.
  if (clearInside) ClearRect(left + 1, top + 1, right - 1, bottom - 1, fore, back);
  FillRow(left + 1, right - 1, top, f.Horizontal, attr);
  FillRow(left + 1, right - 1, bottom, f.Horizontal, attr);
  for (int row = top + 1; row < bottom; ++row) {
    PutCell(left, row, f.Vertical, attr);
    PutCell(right, row, f.Vertical, attr);
  }
  // When left equals right or top equals bottom, corners share a cell and the one drawn last
  // stays, so the order decides what shows.
  PutCell(left, top, f.TopLeft, attr);
  PutCell(right, top, f.TopRight, attr);
  PutCell(left, bottom, f.BottomLeft, attr);
  PutCell(right, bottom, f.BottomRight, attr);
}

void DrawHLine(int fromColumn, int toColumn, int row, int fore, int back, int style) {
  FillRow(fromColumn, toColumn, row, FrameOf(style).Separator, Attr(fore, back));
}

void WriteCentred(int leftColumn, int rightColumn, int row, int fore, int back,
                  std::string_view text) {
  const int width = rightColumn - leftColumn + 1;
  const int length = static_cast<int>(text.size());
  // For columns 1 to 80 and a text of 5, the start is 1 + 75 / 2 = 38, an odd spare column falling
  // on the right. A longer text is not cut at rightColumn.
  const int column = length < width ? leftColumn + (width - length) / 2 : leftColumn;
  WriteAt(column, row, fore, back, text);
}

void ClearScreen() {
  // This covers the whole cell array and does not stop at ScreenRows(). The cursor's shape and
  // visibility stay as they were.
  for (console::Cell& cell : console::TheScreen().Cells) cell = {' ', kClearAttr};
  console::Cursor& cursor = console::TheScreen().TheCursor;
  cursor.Column = 1;
  cursor.Row = 1;
}

}  // namespace kit
