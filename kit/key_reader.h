#pragma once
// The key reader: one call waits for one key and returns its code
// (platform/keys.h). The screen is shown before every wait. Mouse movements
// and buttons become the six mouse keys; Ctrl-C is Ctrl-Break.
//
// The mouse: the pointer's place at the start of a read (or its first
// report in the read, when none is known yet) is the centre. A report one
// row or more above it makes mouse up, three rows or more below it mouse
// down, T columns or more to its left mouse left, T + 2 or more to its right
// mouse right (T the threshold); the wheel makes mouse up and mouse down. A
// press of the left or the right button alone makes that button's key, and
// presses of that button in the next 200 ms are discarded (the key itself
// is not held back); both buttons held make nothing. Within one report a
// movement wins over the wheel and a button. The reader keeps the cell where
// the button of the last button key was pressed, as a DOS mouse driver
// reports where a button was pressed.
#include "platform/keys.h"

namespace kit {

// A screen cell (1-based), when one is known.
struct MouseCell {
  bool Known = false;
  int Column = 0;
  int Row = 0;
};

// Sets the horizontal threshold to 1 and forgets the pointer.
void KeyReaderStartup();
// Whether the back end has a mouse; without one, mouse reports are ignored.
bool MousePresent();

// Columns the mouse must move sideways for mouse left / mouse right
// (values below 1 count as 1).
void SetMouseThreshold(int columns);
int MouseThreshold();

// The cell of the press that made the last left-button or right-button key.
// Not known before the first such key, after a new back end, and when the
// last button key came from the back end as a key (with no place).
MouseCell LastPress();

// Waits for a key. Keys that are neither characters (1..255), nor named
// extended keys, nor mouse keys are swallowed. Ctrl-C ends the program as
// Ctrl-Break ("^C", exit code 255, the terminal put back).
platform::keys::Key ReadKey();
// The same, waiting at most ms milliseconds of the console's clock; 0 when
// no key came.
platform::keys::Key ReadKeyWithin(int ms);

}  // namespace kit
