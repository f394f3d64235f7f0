#pragma once
// The converter's colour module: the three screen colours chosen once at
// start-up by display, and ShowError, the one way a failure reaches the user.
#include <string_view>

namespace convert {

struct ColourScheme {
  int TextColour;
  int HighlightColour;
  int BackgroundColour;
};

// The scheme that ColourStartup chose (the colour display's until then).
extern ColourScheme Colours;

// Chooses the scheme by the video segment the screen writing found (0xB800
// colour: white, yellow, blue; otherwise white, white, black) and sets the
// line editor's field colours to HighlightColour on BackgroundColour.
void ColourStartup();

// AlertBeep, then the message (at most 80 characters shown) in a red
// double-framed window at column 10, row 21, until a key is pressed; then
// the cells and the cursor under the window come back.
void ShowError(std::string_view message);

}  // namespace convert
