#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "convert/colours.h"
#include "convert/show_error.h"
#include "kit/cursor.h"
#include "kit/line_editor.h"
#include "kit/screen_write.h"
#include "platform/headless_console.h"
#include "tests/support/conversion_run.h"
#include "tests/support/screen_picture.h"

namespace {

namespace console = platform::console;
using console::Screen;

// Keeps every screen shown, and whether the window's corner was already in
// the cells when each tone sounded.
struct WatchingConsole : console::HeadlessConsole {
  std::vector<Screen> Shown;
  std::vector<bool> WindowAtTone;
  void Present(const Screen& screen) override {
    HeadlessConsole::Present(screen);
    Shown.push_back(screen);
  }
  void Tone(int hz, int ms) override {
    WindowAtTone.push_back(console::CharAt(10, 21) == 201);
    HeadlessConsole::Tone(hz, ms);
  }
};

const console::Cell& CellOf(const Screen& s, int column, int row) {
  return s.Cells[(row - 1) * console::kColumns + (column - 1)];
}

enum class Display { Colour, Monochrome };

void PrintTo(Display d, std::ostream* os) {
  *os << (d == Display::Colour ? "Colour" : "Monochrome");
}

// Row r of the screen under the window: 80 times the letter 'A' + r, in a
// colour of its own.
std::uint8_t RowAttr(int row) { return kit::Attr(row % 16, (row / 2) % 8); }

class ShowErrorTest : public testing::TestWithParam<Display> {
 protected:
  WatchingConsole con;

  void SetUp() override {
    con.Mono = Mono();
    testsupport::StartConverter(con, 1 << 20);
    // Something under the window that must come back.
    for (int row = 1; row <= 25; ++row) {
      kit::WriteAttr(1, row, RowAttr(row), std::string(80, static_cast<char>('A' + row)));
    }
    kit::SetCursorPos(33, 22);
    kit::SetCursorShape(2, 13);
  }

  bool Mono() const { return GetParam() == Display::Monochrome; }
  std::uint8_t WindowAttr() const { return Mono() ? 0x4F : 0x4E; }  // white / yellow on red

  // r for the window; the rows around it by their letters in lower case.
  testsupport::AttrLegend Legend() const {
    return {{'r', WindowAttr()}, {'u', RowAttr(20)}, {'v', RowAttr(21)},
            {'w', RowAttr(22)},  {'x', RowAttr(23)}, {'y', RowAttr(24)}};
  }
};

TEST_P(ShowErrorTest, TheWindowFramesTheMessageInHighlightOnRedUntilAKey) {
  const std::string message = " Not enough memory to add record ";
  ASSERT_EQ(message.size(), 33u);
  const Screen before = console::TheScreen();
  console::PushKey(con, 'x', 5000);
  console::PushKey(con, 'y');
  convert::ShowError(message);

  // Shown at each tone (the screen as it was) and once at the wait for a key.
  ASSERT_EQ(con.Shown.size(), 3u);
  EXPECT_TRUE(testsupport::SameScreen(con.Shown[0], before));
  EXPECT_TRUE(testsupport::SameScreen(con.Shown[1], before));
  const Screen& shown = con.Shown.back();
  // From column 10 to 10 + 33 + 1, and the cells beside it untouched.
  const testsupport::Area around{8, 20, 46, 24};
  EXPECT_TRUE(testsupport::ShowsText(shown, around, R"(
UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU
VV╔═════════════════════════════════╗VV
WW║ Not enough memory to add record ║WW
XX╚═════════════════════════════════╝XX
YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
)"));
  EXPECT_TRUE(testsupport::ShowsAttrs(shown, around, Legend(), R"(
uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu
vvrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrvv
wwrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrww
xxrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrxx
yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy
)"));
  for (int row : {1, 20, 24, 25}) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_EQ(CellOf(shown, column, row).Ch, CellOf(before, column, row).Ch);
      EXPECT_EQ(CellOf(shown, column, row).Attr, CellOf(before, column, row).Attr);
    }
  }

  // The tones came first, then the window, which stayed until the key.
  ASSERT_EQ(con.Tones.size(), 2u);
  EXPECT_EQ(con.Tones[0].Hz, 800);
  EXPECT_EQ(con.Tones[0].Ms, 150);
  EXPECT_EQ(con.Tones[1].Hz, 600);
  EXPECT_EQ(con.Tones[1].Ms, 100);
  // Each tone is heard with the screen as drawn so far (the window not yet).
  EXPECT_EQ(con.Tones[0].PresentsBefore, 1);
  EXPECT_EQ(con.Tones[1].PresentsBefore, 2);
  EXPECT_EQ(con.WindowAtTone, (std::vector<bool>{false, false}));
  EXPECT_EQ(con.Clock, 150u + 100u + 5000u);
  EXPECT_EQ(con.Script.size(), 1u);  // one key closes it; the next one stays

  // The screen as before: cells, cursor position and shape.
  EXPECT_TRUE(testsupport::SameScreen(console::TheScreen(), before));
  const kit::CursorInfo cursor = kit::GetCursor();
  EXPECT_EQ(cursor.Column, 33);
  EXPECT_EQ(cursor.Row, 22);
  EXPECT_EQ(cursor.TopLine, 2);
  EXPECT_EQ(cursor.BottomLine, 13);
}

TEST_P(ShowErrorTest, TheWindowGrowsWithTheLongestMessage) {
  const std::string message = " Sorry, but HOUSEHLD.HHG is not a v1.01/1.02 file ";
  ASSERT_EQ(message.size(), 50u);
  console::PushKey(con, platform::keys::Esc);
  convert::ShowError(message);
  const testsupport::Area around{9, 20, 62, 24};
  EXPECT_TRUE(testsupport::ShowsText(con.Shown.back(), around, R"(
UUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUUU
V╔══════════════════════════════════════════════════╗V
W║ Sorry, but HOUSEHLD.HHG is not a v1.01/1.02 file ║W
X╚══════════════════════════════════════════════════╝X
YYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYYY
)"));
  EXPECT_TRUE(testsupport::ShowsAttrs(con.Shown.back(), around, Legend(), R"(
uuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuuu
vrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrv
wrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrw
xrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrrx
yyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyyy
)"));
}

TEST_P(ShowErrorTest, AMouseButtonClosesTheWindowToo) {
  console::MouseReport press;
  press.Column = 40;
  press.Row = 13;
  press.Left = true;
  console::PushMouse(con, press);
  convert::ShowError(" Unable to create backup:  HOME.$HG ");
  EXPECT_TRUE(con.Script.empty());
  EXPECT_EQ(con.Shown.size(), 3u);  // two tones, one wait for a key
}

TEST_P(ShowErrorTest, TheSchemeAndTheFieldColoursFollowTheDisplay) {
  const bool mono = Mono();
  EXPECT_EQ(convert::Colours.TextColour, 15);
  EXPECT_EQ(convert::Colours.HighlightColour, mono ? 15 : 14);
  EXPECT_EQ(convert::Colours.BackgroundColour, mono ? 0 : 1);
  EXPECT_EQ(kit::FieldFore(), mono ? 15 : 14);
  EXPECT_EQ(kit::FieldBack(), mono ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Displays, ShowErrorTest,
                         testing::Values(Display::Colour, Display::Monochrome),
                         testing::PrintToStringParamName());

}  // namespace
