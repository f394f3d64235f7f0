#pragma once
// How a code page 437 byte shows on a terminal: its standard Unicode glyph in
// a UTF-8 locale, a line-drawing character or an ASCII stand-in elsewhere.
// No byte ever maps to a control character.
#include <cstdint>

namespace platform::terminal {

// The Unicode glyph of a CP437 byte (0x00 and 0x20 both blank).
char32_t UnicodeOf(std::uint8_t ch);

// The CP437 byte in 0x80..0xFF whose glyph is the code point, or -1: typed
// non-ASCII characters come back to the code page this way.
int Cp437Of(char32_t codePoint);

// A stand-in for a locale that is not UTF-8: a printable ASCII character,
// to be shown from the terminal's line-drawing set when LineDrawing is set.
struct StandIn {
  char Ch;
  bool LineDrawing;
};
StandIn StandInOf(std::uint8_t ch);

}  // namespace platform::terminal
