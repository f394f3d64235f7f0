#pragma once
// Code page 437, the DOS code page of the household goods files' texts: the
// Unicode glyph of each byte, as a terminal shows it and the dump writes it,
// and the way back from a character to its byte.
#include <cstdint>

namespace platform {

// The Unicode glyph of a CP437 byte (0x00 and 0x20 both blank). No byte
// maps to a control character.
char32_t UnicodeOf(std::uint8_t ch);

// The CP437 byte in 0x80..0xFF whose glyph is the code point, or -1: typed
// non-ASCII characters come back to the code page this way.
int Cp437Of(char32_t codePoint);

// The byte a character of a text stands for: an ASCII character (control
// characters included) as itself, and the glyph of any other byte (the
// faces and arrows of 0x01..0x1F, the house of 0x7F, the letters and lines
// of 0x80..0xFF) as that byte; -1 for a character outside the code page.
int CodePageByteOf(char32_t codePoint);

}  // namespace platform
