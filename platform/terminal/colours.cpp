/*
 * Chooses how much colour a terminal gets and splits a PC attribute byte into colours and flags
 * for that choice.
 */
#include "platform/terminal/colours.h"

namespace platform::terminal {
namespace {

// PC numbers hold blue in bit 0 and red in bit 2, ANSI the reverse, so 1 becomes 4 and 3 becomes
// 6.
constexpr int kAnsi[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
constexpr int kBackgrounds = 8;

}  // namespace

Display ChooseDisplay(int colours, int pairs, const char* noColor) {
  if (noColor && noColor[0] != '\0') return Display::Mono;
  if (colours >= 16 && pairs > 16 * kBackgrounds) return Display::Colour16;
  if (colours >= 8 && pairs >= 8 * kBackgrounds) return Display::Colour8;
  return Display::Mono;
}

int AnsiOf(int pcColour) { return kAnsi[pcColour & 0x0F]; }

CellLook LookOf(std::uint8_t attr, Display display) {
  CellLook look;
  look.Blink = (attr & 0x80) != 0;
  const int fore = attr & 0x0F;
  const int back = (attr >> 4) & 0x07;
  if (display == Display::Mono) {
    look.Bold = fore >= 8;
    look.Reverse = back != 0;
    return look;
  }
  look.Fore = AnsiOf(fore);
  look.Back = AnsiOf(back);
  if (display == Display::Colour8 && look.Fore >= 8) {
    // Attribute 0x0E has foreground 14, ANSI 11, which becomes 3 with bold.
    look.Fore -= 8;
    look.Bold = true;
  }
  return look;
}

}  // namespace platform::terminal
