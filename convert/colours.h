#pragma once
// The converter's colour module: the three screen colours chosen once at
// start-up by display.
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

}  // namespace convert
