#pragma once
// The console: the 80 x ScreenRows cell screen that every drawing goes into,
// the cursor, and the one seam of the system, the back end that shows the
// screen, delivers key and mouse events and sounds tones. The terminal and
// the headless console for tests are its two implementations.
#include <cstdint>

#include "platform/keys.h"

namespace platform::console {

constexpr int kColumns = 80;
constexpr int kScreenRows = 25;

struct Cell {
  std::uint8_t Ch = ' ';
  std::uint8_t Attr = 0x07;
};

struct Cursor {
  int Column = 1;  // 1-based
  int Row = 1;
  std::uint8_t TopLine = 6;  // scan lines 0..15
  std::uint8_t BottomLine = 7;
  bool Visible = true;
};

struct Screen {
  Cell Cells[kScreenRows * kColumns];
  Cursor TheCursor;
};

// The screen, row-major from column 1, row 1.
Screen& TheScreen();
inline int ScreenRows() { return kScreenRows; }

// The cell at a 1-based column and row (both must be on the screen).
inline Cell& CellAt(int column, int row) {
  return TheScreen().Cells[(row - 1) * kColumns + (column - 1)];
}

// A mouse report: where the pointer is and which buttons are held once the
// reported press, release or movement has happened. A wheel report says
// nothing of the buttons.
struct MouseReport {
  int Column = 0;  // 1-based terminal cell
  int Row = 0;
  bool Left = false;
  bool Right = false;
  int Wheel = 0;  // -1 up, +1 down, 0 none
};

enum class EventKind : std::uint8_t { Key, Mouse };

struct InputEvent {
  EventKind Kind = EventKind::Key;
  keys::Key Code = 0;  // for Key
  MouseReport Mouse;   // for Mouse
};

struct Backend {
  virtual ~Backend() = default;
  // Shows the screen; called once before every wait for input.
  virtual void Present(const Screen& screen) = 0;
  // Waits for the next event; false only when the wait timed out
  // (timeoutMs < 0 waits for ever).
  virtual bool NextEvent(InputEvent& event, int timeoutMs) = 0;
  // A monotonic clock in milliseconds.
  virtual std::uint64_t NowMs() = 0;
  // A tone of a frequency for a duration; returns when it has sounded.
  virtual void Tone(int hz, int ms) = 0;
  virtual bool HasMouse() = 0;
  virtual bool Monochrome() = 0;
};

// Chooses the back end once at start-up (tests choose a headless one).
void Use(Backend* backend);
Backend& Current();
bool HasBackend();
// Counts the calls of Use, so that input state kept above the console can
// tell that it belongs to an earlier back end.
unsigned BackendGeneration();

// Shows the screen on the current back end; without one, nothing happens.
void Present();

}  // namespace platform::console
