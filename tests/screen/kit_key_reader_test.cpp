/*
 * These tests drive the key reader with scripted keys and mouse reports on a headless console and
 * check which key each read returns. A test queues input through the fixture, then reads until the
 * script is used up, so expectations depend on the order of pushes and on the delays between them.
 * The reader keeps state across reads (pointer position, button state, time of the last press,
 * threshold), so later steps in a test build on earlier ones. Startup resets it for each test.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "kit/key_reader.h"
#include "platform/headless_console.h"
#include "platform/runtime_error.h"

namespace {

namespace console = platform::console;
namespace keys = platform::keys;
using console::MouseReport;
using keys::Key;

// A key that ends a read in which the mouse made no key.
constexpr Key kNoMouseKey = 'x';

class KeyReader : public ::testing::Test {
 protected:
  void SetUp() override { Start(/*mouse=*/true); }

  // Replaces the console and restarts the reader, so a test may call it again midway. Input pushed
  // earlier went to the previous console.
  void Start(bool mouse) {
    con = &console::StartHeadless(false, mouse);
    kit::KeyReaderStartup();
  }

  // The delay counts from the entry before it, not from the start of the test, so delays add up on
  // the console clock.
  void Mouse(int column, int row, std::uint64_t delayMs = 0, bool left = false,
             bool right = false) {
    MouseReport report;
    report.Column = column;
    report.Row = row;
    report.Left = left;
    report.Right = right;
    console::PushMouse(*con, report, delayMs);
  }

  void Wheel(int step) {
    MouseReport report;
    // The cell is the same for each wheel report, so the pointer stays put and only the wheel can
    // make a key.
    report.Column = 40;
    report.Row = 13;
    report.Wheel = step;
    console::PushMouse(*con, report);
  }

  // Reads one key; a read that the mouse leaves alone ends with kNoMouseKey.
  Key ReadWithFallback() {
    console::PushKey(*con, kNoMouseKey);
    const Key key = kit::ReadKey();
    if (key != kNoMouseKey) {
      EXPECT_EQ(con->Script.size(), 1u) << "the mouse key came before the script ended";
      // When the mouse did make a key, the fallback is still queued; left there, it would end the
      // next read too early.
      con->Script.clear();
    }
    return key;
  }

  console::HeadlessConsole* con = nullptr;
};

TEST_F(KeyReader, KeysComeAsThemselvesAndUnknownKeysAreSwallowed) {
  // Nine keys go in and six come out. The Alt key is pushed with a small letter and expected with
  // a capital, so both must give the same code.
  console::PushKeys(*con, {'a', keys::Enter, 0, keys::Extended(15), keys::F10, keys::Extended(133),
                           keys::Alt('z'), keys::CtrlHome, keys::MouseDown});
  EXPECT_EQ(kit::ReadKey(), 'a');
  EXPECT_EQ(kit::ReadKey(), keys::Enter);
  EXPECT_EQ(kit::ReadKey(), keys::F10) << "0 and Shift-Tab are swallowed";
  EXPECT_EQ(kit::ReadKey(), keys::Alt('Z')) << "F11 is swallowed";
  EXPECT_EQ(kit::ReadKey(), keys::CtrlHome);
  EXPECT_EQ(kit::ReadKey(), keys::MouseDown) << "a mouse key given as a key passes";
}

TEST_F(KeyReader, ShowsTheScreenBeforeEveryWait) {
  console::PushKeys(*con, {'a', 'b'});
  kit::ReadKey();
  EXPECT_EQ(con->Presents, 1);
  kit::ReadKey();
  EXPECT_EQ(con->Presents, 2);
}

void MarkTerminalRestored() { std::fputs("terminal restored;", stderr); }

TEST_F(KeyReader, CtrlCIsCtrlBreak) {
  // The read ends the process, so it runs in a child. The pattern also fixes the order: the exit
  // hook writes before ^C appears. The caret is escaped because the text is a regular expression.
  EXPECT_EXIT(
      {
        platform::AddExitHook(MarkTerminalRestored);
        console::PushKey(*con, keys::CtrlC);
        kit::ReadKey();
      },
      ::testing::ExitedWithCode(255), "terminal restored;\\^C\n");
}

// The first report of the read sets the centre at 40, 13; the second is
// where the pointer has gone.
struct MoveCase {
  // Applies to columns only: left needs this many cells, right two more. With 3, column 37 is left
  // and 45 is right, but 44 is nothing. Rows ignore it: one up or three down is enough, and a row
  // movement wins over a column movement, as 30,12 shows.
  int Threshold;
  int Column, Row;
  Key Expected;
};

TEST_F(KeyReader, MovementThresholds) {
  const MoveCase cases[] = {
      {1, 40, 12, keys::MouseUp},    {1, 40, 1, keys::MouseUp},    {1, 40, 14, kNoMouseKey},
      {1, 40, 15, kNoMouseKey},      {1, 40, 16, keys::MouseDown}, {1, 39, 13, keys::MouseLeft},
      {1, 41, 13, kNoMouseKey},      {1, 42, 13, kNoMouseKey},     {1, 43, 13, keys::MouseRight},
      {3, 38, 13, kNoMouseKey},      {3, 37, 13, keys::MouseLeft}, {3, 44, 13, kNoMouseKey},
      {3, 45, 13, keys::MouseRight}, {3, 30, 12, keys::MouseUp},   {3, 50, 16, keys::MouseDown},
      {3, 40, 13, kNoMouseKey},
  };
  for (const MoveCase& c : cases) {
    SCOPED_TRACE("threshold " + std::to_string(c.Threshold) + " to " + std::to_string(c.Column) +
                 "," + std::to_string(c.Row));
    // Must come before the threshold is set, since startup puts it back to 1. It also forgets the
    // pointer, so 40,13 becomes the centre again.
    Start(true);
    kit::SetMouseThreshold(c.Threshold);
    Mouse(40, 13);
    Mouse(c.Column, c.Row);
    EXPECT_EQ(ReadWithFallback(), c.Expected);
  }
}

TEST_F(KeyReader, ThresholdStartsAtOne) {
  kit::SetMouseThreshold(3);
  kit::KeyReaderStartup();
  EXPECT_EQ(kit::MouseThreshold(), 1);
}

TEST_F(KeyReader, EachReadMeasuresFromWhereThePointerWasWhenItBegan) {
  Mouse(40, 13);
  Mouse(40, 14);
  Mouse(40, 15);
  Mouse(40, 16);
  EXPECT_EQ(ReadWithFallback(), keys::MouseDown) << "steps add up within a read";
  // The new centre is row 16: one movement gave one key.
  Mouse(40, 17);
  Mouse(40, 18);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey);
  Mouse(40, 19);
  Mouse(40, 20);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey) << "row 18 was the centre of this read";
  // The last read left the pointer at row 20, so row 19 is one up, which is enough.
  Mouse(40, 19);
  EXPECT_EQ(ReadWithFallback(), keys::MouseUp);
}

TEST_F(KeyReader, TheFirstReportOfAFreshReaderIsOnlyTheCentre) {
  Mouse(5, 24);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey);
}

TEST_F(KeyReader, ANewBackEndForgetsThePointer) {
  Mouse(40, 13);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey);
  // The reader is not started again here, so it has to notice the new console by itself.
  con = &console::StartHeadless();
  Mouse(10, 5);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey) << "10,5 is the new centre, not a move up";
}

TEST_F(KeyReader, WheelMakesUpAndDown) {
  Wheel(-1);
  EXPECT_EQ(ReadWithFallback(), keys::MouseUp);
  Wheel(1);
  EXPECT_EQ(ReadWithFallback(), keys::MouseDown);
}

TEST_F(KeyReader, ButtonPressesAndTheDebounce) {
  Mouse(40, 13, 0, /*left=*/true);
  EXPECT_EQ(ReadWithFallback(), keys::MouseLeftButton);
  EXPECT_EQ(con->Clock, 0u) << "the key is not held back";

  Mouse(40, 13, 50);                 // released at 50
  // The quiet time is 200 ms from the press that made a key, here at 0. Discarded presses don't
  // extend it: the one at 199 is dropped, yet the one at 200 counts.
  Mouse(40, 13, 50, /*left=*/true);  // pressed again at 100: discarded
  Mouse(40, 13, 20);                 // released at 120
  Mouse(40, 13, 79, /*left=*/true);  // pressed at 199: discarded
  Mouse(40, 13, 1);                  // released at 200
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey);

  Mouse(40, 13, 0, /*left=*/true);  // pressed at 200: a key again
  EXPECT_EQ(ReadWithFallback(), keys::MouseLeftButton);
  EXPECT_EQ(con->Clock, 200u);

  Mouse(40, 13, 10);
  Mouse(40, 13, 10, false, /*right=*/true);  // the other button has its own time
  EXPECT_EQ(ReadWithFallback(), keys::MouseRightButton);
}

TEST_F(KeyReader, HoldingAButtonMakesOneKey) {
  Mouse(40, 13, 0, /*left=*/true);
  EXPECT_EQ(ReadWithFallback(), keys::MouseLeftButton);
  Mouse(40, 13, 500, /*left=*/true);  // still held, a report long after
  Mouse(41, 13, 500, /*left=*/true);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey);
}

TEST_F(KeyReader, BothButtonsMakeNothing) {
  Mouse(40, 13, 0, true, true);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey);
  // Left was already down in the report before, so it is no fresh press, even though 300 ms have
  // passed.
  Mouse(40, 13, 300, /*left=*/true);  // right let go: no new press of left
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey);
  Mouse(40, 13, 300);
  Mouse(40, 13, 300, false, /*right=*/true);
  EXPECT_EQ(ReadWithFallback(), keys::MouseRightButton);
}

TEST_F(KeyReader, AMovementWinsOverAButtonInTheSameLook) {
  Mouse(40, 13);
  Mouse(40, 16, 0, /*left=*/true);
  EXPECT_EQ(ReadWithFallback(), keys::MouseDown);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey) << "the press is not made up for later";
}

TEST_F(KeyReader, KeepsTheCellOfThePressOfTheLastButtonKey) {
  EXPECT_FALSE(kit::LastPress().Known);
  Mouse(12, 7, 0, /*left=*/true);
  EXPECT_EQ(ReadWithFallback(), keys::MouseLeftButton);
  EXPECT_TRUE(kit::LastPress().Known);
  EXPECT_EQ(kit::LastPress().Column, 12);
  EXPECT_EQ(kit::LastPress().Row, 7);

  Mouse(12, 7, 10);                 // released
  // One cell right and one down stays below the movement limits, so only the button could make a
  // key here.
  Mouse(13, 8, 10, /*left=*/true);  // pressed within the quiet time: no key
  Mouse(13, 8, 10);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey);
  EXPECT_EQ(kit::LastPress().Column, 12) << "a discarded press leaves the cell";
  EXPECT_EQ(kit::LastPress().Row, 7);

  Mouse(13, 8, 0, false, /*right=*/true);
  EXPECT_EQ(ReadWithFallback(), keys::MouseRightButton);
  EXPECT_EQ(kit::LastPress().Column, 13);
  EXPECT_EQ(kit::LastPress().Row, 8);

  console::PushKey(*con, keys::MouseLeftButton);
  EXPECT_EQ(kit::ReadKey(), keys::MouseLeftButton);
  EXPECT_FALSE(kit::LastPress().Known) << "a button key given as a key has no place";
}

TEST_F(KeyReader, APressThatMovedThePointerMakesNoPlace) {
  Mouse(40, 13);
  Mouse(40, 16, 0, /*left=*/true);
  EXPECT_EQ(ReadWithFallback(), keys::MouseDown);
  EXPECT_FALSE(kit::LastPress().Known);
}

TEST_F(KeyReader, ANewBackEndForgetsTheLastPress) {
  Mouse(12, 7, 0, /*left=*/true);
  EXPECT_EQ(ReadWithFallback(), keys::MouseLeftButton);
  con = &console::StartHeadless();
  EXPECT_FALSE(kit::LastPress().Known);
}

TEST_F(KeyReader, WithoutAMouseReportsAreIgnored) {
  Start(/*mouse=*/false);
  EXPECT_FALSE(kit::MousePresent());
  Mouse(40, 13);
  // With a mouse, twelve rows up would give a key.
  Mouse(40, 1, 0, /*left=*/true);
  EXPECT_EQ(ReadWithFallback(), kNoMouseKey);
}

}  // namespace
