#pragma once
// How a code page 437 byte shows on a terminal: its standard Unicode glyph in
// a UTF-8 locale, a line-drawing character or an ASCII stand-in elsewhere.
// No byte ever maps to a control character.
#include <cstdint>

#include "platform/code_page.h"

namespace platform::terminal {

// A stand-in for a locale that is not UTF-8: a printable ASCII character,
// to be shown from the terminal's line-drawing set when LineDrawing is set.
struct StandIn {
  char Ch;
  bool LineDrawing;
};
StandIn StandInOf(std::uint8_t ch);

}  // namespace platform::terminal
