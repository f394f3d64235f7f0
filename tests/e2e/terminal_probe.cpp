// A probe of the terminal back end for the end-to-end tests: it draws
// frames, colours, blinking text and cells holding control bytes, and shows
// every key and mouse event it reads on row 20 as
//   "event NNN: key XXXX" (the key code in hex) or
//   "event NNN: mouse col C row R left L right R wheel W".
// Keys of its own: q ends (exit code 0), Ctrl-C is Ctrl-Break, m moves the
// highlight on row 14 one cell right without showing anything else, c
// cycles the cursor (underline, block, hidden), b sounds 800 Hz for 200 ms,
// r ends with run-time error 100.
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "platform/console.h"
#include "platform/keys.h"
#include "platform/runtime_error.h"
#include "platform/terminal/terminal.h"

namespace {

namespace console = platform::console;
namespace keys = platform::keys;

constexpr int kEventRow = 20;
constexpr int kHighlightRow = 14;
constexpr int kHighlightLeft = 3;
constexpr int kHighlightWidth = 20;

void Put(int column, int row, std::uint8_t ch, std::uint8_t attr = 0x07) {
  console::CellAt(column, row) = {ch, attr};
}

void Write(int column, int row, std::string_view text, std::uint8_t attr = 0x07) {
  for (char c : text) {
    if (column > console::kColumns) return;
    Put(column++, row, static_cast<std::uint8_t>(c), attr);
  }
}

void Frame(int left, int top, int right, int bottom, const std::uint8_t (&chars)[6]) {
  // chars: top-left, top-right, bottom-left, bottom-right, horizontal, vertical
  Put(left, top, chars[0]);
  Put(right, top, chars[1]);
  Put(left, bottom, chars[2]);
  Put(right, bottom, chars[3]);
  for (int c = left + 1; c < right; ++c) {
    Put(c, top, chars[4]);
    Put(c, bottom, chars[4]);
  }
  for (int r = top + 1; r < bottom; ++r) {
    Put(left, r, chars[5]);
    Put(right, r, chars[5]);
  }
}

void DrawHighlight(int position) {
  for (int i = 0; i < kHighlightWidth; ++i) {
    Put(kHighlightLeft + i, kHighlightRow, '.', i == position ? 0x70 : 0x07);
  }
}

void Draw() {
  Write(1, 1, "terminal probe");
  Write(60, 1, console::Current().Monochrome() ? "monochrome" : "colour");
  Frame(3, 3, 12, 6, {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3});
  Frame(15, 3, 24, 6, {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA});
  Put(3, 8, 0x11);  // the Enter symbol
  Put(4, 8, 0xD9);
  Put(6, 8, 0xDB);
  Write(3, 10, " Yellow on blue ", 0x1E);
  Write(3, 11, "BLINK", 0x87);
  Write(3, 12, "[");
  Put(4, 12, 0x1B);
  Put(5, 12, 0x07);
  Put(6, 12, 0x9B);
  Put(7, 12, 0x0D);
  Write(8, 12, "]END");
  DrawHighlight(0);
  Write(1, 25, "bottom");
  Put(80, 25, '*');
  console::TheScreen().TheCursor = {2, 23, 6, 7, true};
}

void ShowEvent(int count, const console::InputEvent& event) {
  char line[console::kColumns + 1];
  if (event.Kind == console::EventKind::Key) {
    std::snprintf(line, sizeof line, "event %03d: key %04X", count % 1000, event.Code);
  } else {
    const console::MouseReport& m = event.Mouse;
    std::snprintf(line, sizeof line, "event %03d: mouse col %d row %d left %d right %d wheel %d",
                  count % 1000, m.Column, m.Row, m.Left ? 1 : 0, m.Right ? 1 : 0, m.Wheel);
  }
  for (int c = 1; c <= console::kColumns; ++c) Put(c, kEventRow, ' ');
  Write(1, kEventRow, line);
}

void CycleCursor() {
  console::Cursor& cursor = console::TheScreen().TheCursor;
  if (!cursor.Visible) {
    cursor = {2, 23, 6, 7, true};
  } else if (cursor.TopLine == 6) {
    cursor.TopLine = 0;
  } else {
    cursor.Visible = false;
  }
}

}  // namespace

int main() {
  if (!platform::terminal::StartTerminal()) return platform::kExitNoTerminal;
  Draw();
  int count = 0;
  int highlight = 0;
  for (;;) {
    console::Present();
    console::InputEvent event;
    if (!console::Current().NextEvent(event, -1)) continue;
    if (event.Kind == console::EventKind::Key) {
      switch (event.Code) {
        case keys::CtrlC:
          platform::CtrlBreak();
        case 'q':
          platform::Exit(0);
        case 'r':
          platform::RunError(platform::kErrorReadShort);
          break;  // only while errors are trapped, never here
        case 'm':
          highlight = (highlight + 1) % kHighlightWidth;
          DrawHighlight(highlight);
          continue;
        case 'c':
          CycleCursor();
          break;
        case 'b':
          console::Current().Tone(800, 200);
          break;
        default:
          break;
      }
    }
    ShowEvent(++count, event);
  }
}
