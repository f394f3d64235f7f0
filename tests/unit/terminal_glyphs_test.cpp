#include <gtest/gtest.h>

#include "platform/terminal/glyphs.h"

namespace {

using platform::Cp437Of;
using platform::UnicodeOf;
using platform::terminal::StandInOf;

TEST(TerminalGlyphs, DrawnCharactersShowAsTheirCodePageGlyphs) {
  struct Case {
    std::uint8_t Byte;
    char32_t Glyph;
  };
  const Case cases[] = {
      {0x00, U' '},      {0x20, U' '},      {0x41, U'A'},      {0x7E, U'~'},      {0x1B, U'\u2190'},
      {0x07, U'\u2022'}, {0x9B, U'\u00A2'}, {0x0D, U'\u266A'}, {0x01, U'\u263A'}, {0x11, U'\u25C4'},
      {0x1F, U'\u25BC'}, {0x7F, U'\u2302'}, {0xDA, U'\u250C'}, {0xC4, U'\u2500'}, {0xBF, U'\u2510'},
      {0xB3, U'\u2502'}, {0xC0, U'\u2514'}, {0xD9, U'\u2518'}, {0xC9, U'\u2554'}, {0xCD, U'\u2550'},
      {0xBB, U'\u2557'}, {0xBA, U'\u2551'}, {0xC8, U'\u255A'}, {0xBC, U'\u255D'}, {0xDB, U'\u2588'},
      {0x80, U'\u00C7'}, {0x82, U'\u00E9'}, {0xE1, U'\u00DF'}, {0xB0, U'\u2591'}, {0xFE, U'\u25A0'},
      {0xFF, U'\u00A0'},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(UnicodeOf(c.Byte), c.Glyph) << "byte " << int{c.Byte};
  }
}

// A cell's byte must never reach the terminal as a control character.
TEST(TerminalGlyphs, NoByteShowsAsAControlCharacter) {
  // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would never
  // end.
  for (int b = 0; b < 256; ++b) {
    const char32_t g = UnicodeOf(static_cast<std::uint8_t>(b));
    // 0x7F to 0x9F are DEL and the C1 controls. Byte 0x9B, for one, is CSI if taken as a code
    // point, but has to come out as U+00A2.
    EXPECT_FALSE(g < 0x20 || (g >= 0x7F && g < 0xA0)) << "byte " << b;
    const char s = StandInOf(static_cast<std::uint8_t>(b)).Ch;
    EXPECT_TRUE(s >= 0x20 && s < 0x7F) << "stand-in of byte " << b;
  }
}

TEST(TerminalGlyphs, TypedCharactersComeBackToTheirByte) {
  // Starts at 0x80 because the way back covers only the upper half: 0x41 shows as U'A', yet U'A'
  // gives -1 below.
  for (int b = 0x80; b < 256; ++b) {
    EXPECT_EQ(Cp437Of(UnicodeOf(static_cast<std::uint8_t>(b))), b);
  }
  // The graphics of the control bytes never come back as control keys.
  EXPECT_EQ(Cp437Of(U'\u2665'), -1);  // the heart of byte 3, Ctrl-C
  EXPECT_EQ(Cp437Of(U'\u266A'), -1);
  EXPECT_EQ(Cp437Of(U'A'), -1);
  EXPECT_EQ(Cp437Of(U'\u20AC'), -1);  // not in the code page
}

TEST(TerminalGlyphs, StandInsDrawFramesWithLineDrawingAndKeepAscii) {
  struct Case {
    std::uint8_t Byte;
    char Ch;
    bool LineDrawing;
  };
  // Double frames share the letters of single ones, so 0xC9 and 0xDA both give 'l'.
  const Case cases[] = {
      {0xDA, 'l', true},  {0xBF, 'k', true},  {0xC0, 'm', true},  {0xD9, 'j', true},
      {0xC4, 'q', true},  {0xB3, 'x', true},  {0xC9, 'l', true},  {0xBB, 'k', true},
      {0xC8, 'm', true},  {0xBC, 'j', true},  {0xCD, 'q', true},  {0xBA, 'x', true},
      {0xC5, 'n', true},  {0x41, 'A', false}, {0x20, ' ', false}, {0x00, ' ', false},
      {0x82, 'e', false}, {0x9B, 'c', false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StandInOf(c.Byte).Ch, c.Ch) << "byte " << int{c.Byte};
    EXPECT_EQ(StandInOf(c.Byte).LineDrawing, c.LineDrawing) << "byte " << int{c.Byte};
  }
}

}  // namespace
