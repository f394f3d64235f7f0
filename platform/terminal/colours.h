#pragma once
// How an attribute byte shows on a terminal: the PC colours in ANSI order,
// bright foregrounds as bright colours or bold, blink, and the monochrome
// display that sends no colour at all.
#include <cstdint>

namespace platform::terminal {

enum class Display : std::uint8_t {
  Colour16,  // 16 foregrounds
  Colour8,   // 8 foregrounds, the bright ones bold
  Mono,      // no colour: bold, reverse and blink only
};

// Monochrome when NO_COLOR is set and not empty or the terminal has fewer
// than 8 colours or 64 pairs; 16 foregrounds when it has 16 colours and
// enough pairs for every foreground on every background.
Display ChooseDisplay(int colours, int pairs, const char* noColor);

// The ANSI colour number of a PC colour 0..15.
int AnsiOf(int pcColour);

struct CellLook {
  int Fore = -1;  // ANSI colour; -1 on the monochrome display
  int Back = -1;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
};

CellLook LookOf(std::uint8_t attr, Display display);

}  // namespace platform::terminal
