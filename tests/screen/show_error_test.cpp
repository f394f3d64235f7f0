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

bool SameCells(const Screen& a, const Screen& b) {
  for (int i = 0; i < console::kScreenRows * console::kColumns; ++i) {
    if (a.Cells[i].Ch != b.Cells[i].Ch || a.Cells[i].Attr != b.Cells[i].Attr) return false;
  }
  return true;
}

class ShowErrorTest : public testing::TestWithParam<bool> {
 protected:
  WatchingConsole con;

  void SetUp() override {
    con.Mono = GetParam();
    testsupport::StartConverter(con, 1 << 20);
    // Something under the window that must come back.
    for (int row = 1; row <= 25; ++row) {
      kit::WriteAt(1, row, row % 16, (row / 2) % 8, std::string(80, static_cast<char>('A' + row)));
    }
    kit::SetCursorPos(33, 22);
    kit::SetCursorShape(2, 13);
  }

  std::uint8_t WindowAttr() const { return GetParam() ? 0x4F : 0x4E; }  // white / yellow on red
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
  EXPECT_TRUE(SameCells(con.Shown[0], before));
  EXPECT_TRUE(SameCells(con.Shown[1], before));
  const Screen& shown = con.Shown.back();
  const int right = 10 + 33 + 1;  // 44
  EXPECT_EQ(CellOf(shown, 10, 21).Ch, 201);
  EXPECT_EQ(CellOf(shown, right, 21).Ch, 187);
  EXPECT_EQ(CellOf(shown, 10, 23).Ch, 200);
  EXPECT_EQ(CellOf(shown, right, 23).Ch, 188);
  EXPECT_EQ(CellOf(shown, 10, 22).Ch, 186);
  EXPECT_EQ(CellOf(shown, right, 22).Ch, 186);
  for (int column = 11; column < right; ++column) {
    EXPECT_EQ(CellOf(shown, column, 21).Ch, 205);
    EXPECT_EQ(CellOf(shown, column, 23).Ch, 205);
    EXPECT_EQ(CellOf(shown, column, 22).Ch, static_cast<std::uint8_t>(message[column - 11]));
  }
  for (int row = 21; row <= 23; ++row) {
    for (int column = 10; column <= right; ++column) {
      EXPECT_EQ(CellOf(shown, column, row).Attr, WindowAttr()) << column << "," << row;
    }
    // The cells beside the window are untouched.
    EXPECT_EQ(CellOf(shown, 9, row).Ch, CellOf(before, 9, row).Ch);
    EXPECT_EQ(CellOf(shown, right + 1, row).Attr, CellOf(before, right + 1, row).Attr);
  }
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
  EXPECT_TRUE(SameCells(console::TheScreen(), before));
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
  const Screen& shown = con.Shown.back();
  EXPECT_EQ(CellOf(shown, 61, 21).Ch, 187);
  EXPECT_EQ(CellOf(shown, 61, 23).Ch, 188);
  EXPECT_EQ(CellOf(shown, 60, 22).Ch, ' ');
  EXPECT_EQ(CellOf(shown, 61, 22).Attr, WindowAttr());
  EXPECT_NE(CellOf(shown, 62, 22).Attr, WindowAttr());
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
  const bool mono = GetParam();
  EXPECT_EQ(convert::Colours.TextColour, 15);
  EXPECT_EQ(convert::Colours.HighlightColour, mono ? 15 : 14);
  EXPECT_EQ(convert::Colours.BackgroundColour, mono ? 0 : 1);
  EXPECT_EQ(kit::FieldFore(), mono ? 15 : 14);
  EXPECT_EQ(kit::FieldBack(), mono ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Displays, ShowErrorTest, testing::Values(false, true),
                         [](const auto& param) { return param.param ? "Monochrome" : "Colour"; });

}  // namespace
