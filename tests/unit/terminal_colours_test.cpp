/*
 * Checks how PC text attributes, the terminal's colour abilities and the cursor's scan lines turn
 * into what a terminal can show. The colour order is tested on its own first, and the attribute
 * cases build on it, since their expected colours are already in ANSI order. Each test walks a
 * table and labels failures with the inputs.
 */
#include <gtest/gtest.h>

#include "platform/terminal/colours.h"
#include "platform/terminal/cursor_shape.h"

namespace {

using platform::terminal::CellLook;
using platform::terminal::ChooseDisplay;
using platform::terminal::Display;
using platform::terminal::LookOf;

TEST(TerminalColours, PcColoursMapToAnsiOrder) {
  // PC colours keep blue in bit 0 and red in bit 2, ANSI the other way round, so those two bits
  // swap while green and the bright bit stay: 14 (1110) becomes 11 (1011).
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int c = 0; c < 16; ++c) EXPECT_EQ(platform::terminal::AnsiOf(c), expected[c]) << c;
}

TEST(TerminalColours, LooksOnEachDisplay) {
  struct Case {
    std::uint8_t Attr;
    Display D;
    int Fore, Back;
    bool Bold, Blink, Reverse;
  };
  // Bits 0-3 are the foreground, 4-6 the background. 0x1E is 14 on 1, so 11 on 4; with 8 colours,
  // 11 becomes 3 plus bold. Mono reports -1 for both colours and reverses where the background is
  // not 0.
  const Case cases[] = {
      {0x1E, Display::Colour16, 11, 4, false, false, false},  // yellow on blue
      {0x07, Display::Colour16, 7, 0, false, false, false},
      {0x87, Display::Colour16, 7, 0, false, true, false},  // blink is bit 7 only
      {0xF0, Display::Colour16, 0, 7, false, true, false},  // background 0..7
      {0x1E, Display::Colour8, 3, 4, true, false, false},   // bright as bold
      {0x4F, Display::Colour8, 7, 1, true, false, false},
      {0x17, Display::Colour8, 7, 4, false, false, false},
      {0x1E, Display::Mono, -1, -1, true, false, true},
      {0x07, Display::Mono, -1, -1, false, false, false},
      {0x70, Display::Mono, -1, -1, false, false, true},
      {0x8F, Display::Mono, -1, -1, true, true, false},
  };
  for (const Case& c : cases) {
    const CellLook look = LookOf(c.Attr, c.D);
    SCOPED_TRACE(testing::Message() << "attr " << int{c.Attr} << " display " << int(c.D));
    EXPECT_EQ(look.Fore, c.Fore);
    EXPECT_EQ(look.Back, c.Back);
    EXPECT_EQ(look.Bold, c.Bold);
    EXPECT_EQ(look.Blink, c.Blink);
    EXPECT_EQ(look.Reverse, c.Reverse);
  }
}

TEST(TerminalColours, DisplayFollowsColoursPairsAndNoColor) {
  struct Case {
    int Colours, Pairs;
    const char* NoColor;
    Display Expected;
  };
  // A palette needs a pair for every combination: 16 x 16 = 256, 8 x 8 = 64. So 16 colours with 64
  // pairs drop to Colour8, and 8 with 32 to Mono.
  const Case cases[] = {
      {256, 65536, nullptr, Display::Colour16},
      {256, 65536, "", Display::Colour16},
      {256, 65536, "1", Display::Mono},
      {8, 64, nullptr, Display::Colour8},
      {8, 64, "yes", Display::Mono},
      {16, 64, nullptr, Display::Colour8},
      {16, 256, nullptr, Display::Colour16},
      {2, 0, nullptr, Display::Mono},
      {-1, -1, nullptr, Display::Mono},
      {8, 32, nullptr, Display::Mono},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseDisplay(c.Colours, c.Pairs, c.NoColor), c.Expected)
        << c.Colours << " colours, " << c.Pairs << " pairs";
  }
}

TEST(TerminalCursorShape, BlockWhenTheFirstScanLineIsInTheUpperHalf) {
  struct Case {
    std::uint8_t Top, Bottom;
    bool Block;
  };
  // The limit follows Bottom: up to 7, Top 3 is a block and 4 is not; up to 15, the change is
  // between 7 and 8.
  const Case cases[] = {
      {6, 7, false},   {0, 7, true},  {3, 7, true},  {4, 7, false},
      {13, 14, false}, {0, 15, true}, {7, 15, true}, {8, 15, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::terminal::BlockCursor(c.Top, c.Bottom), c.Block)
        << int{c.Top} << ".." << int{c.Bottom};
    EXPECT_EQ(platform::terminal::CursorStyle(c.Top, c.Bottom), c.Block ? 1 : 3);
  }
}

}  // namespace
