#pragma once
// Writing into the cell screen: texts, rectangles, frames, lines. Columns
// and rows are 1-based. A text goes into consecutive cells as into video
// memory (past column 80 it goes on in the next row) and stops at the last
// cell of the screen. Rectangles, frames and lines skip the cells that lie
// off the screen. Nothing here moves the cursor.
#include <cstdint>
#include <string_view>

namespace kit {

// The attribute byte of a foreground (128 added blinks) on a background.
constexpr std::uint8_t Attr(int fore, int back) {
  return static_cast<std::uint8_t>(back * 16 + fore);
}

constexpr std::uint8_t kShadowAttr = 8;
constexpr std::uint8_t kClearAttr = 0x07;

int ScreenRows();

// Whether a 1-based column and row lie on the screen.
bool OnScreen(int column, int row);

// The display: 0xB800 (colour) or 0xB000 (monochrome), found at start-up.
std::uint16_t VideoSegment();
bool Monochrome();
void ScreenWriteStartup();

void WriteAttr(int column, int row, std::uint8_t attr, std::string_view text);
void WriteAt(int column, int row, int fore, int back, std::string_view text);

// Clears a rectangle to blanks; nothing when the last row is above the first
// or the last column left of the first.
void ClearRect(int left, int top, int right, int bottom, int fore, int back);

struct FrameChars {
  std::uint8_t TopLeft, TopRight, BottomLeft, BottomRight;
  std::uint8_t Horizontal, Vertical;
  std::uint8_t Separator, SeparatorLeft, SeparatorRight;
};

// The frame styles; each plus kFrameShadowed is the same frame with a
// shadow.
constexpr int kFrameBlank = 0;
constexpr int kFrameSingle = 1;
constexpr int kFrameDouble = 2;
constexpr int kFrameDoubleSides = 3;  // double vertical lines, single horizontal ones
constexpr int kFrameDoubleTops = 4;   // double horizontal lines, single vertical ones
constexpr int kFrameShadowed = 5;

// The characters of frame style 0..9 (5..9 as 0..4); any other value draws
// with the character of that code and blank separator ends.
FrameChars FrameOf(int style);

// A frame between two corners; the inside is cleared in the same colours
// only when clearInside is set. Styles 5..9 draw no shadow here: the caller
// draws it. Nothing when a corner lies left of or above the other.
void DrawBox(int left, int top, int right, int bottom, int fore, int back, int style,
             bool clearInside = false);

// A horizontal line in the separator character of a style, both end columns
// included; its separator ends are the caller's.
void DrawHLine(int fromColumn, int toColumn, int row, int fore, int back, int style);

// A text centred between two columns: it starts at the left column plus
// (width - length) div 2, width counting both end columns, or at the left
// column when it is not shorter than the width.
void WriteCentred(int leftColumn, int rightColumn, int row, int fore, int back,
                  std::string_view text);

// Blank screen in attribute 0x07, cursor to column 1, row 1.
void ClearScreen();

}  // namespace kit
