// The terminal back end end to end: the probe program in a pseudo-terminal
// under libvterm (see terminal_probe.cpp for what it draws and its keys).
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "platform/keys.h"
#include "tests/e2e/harness.h"

namespace {

namespace keys = platform::keys;

const std::string kProbe = HHG_BINARY_DIR "/tests/terminal_probe";

// The notice a terminal smaller than 80 x 24 shows.
std::string TooSmall(int columns, int rows) {
  return "needs a terminal of at least 80 x 24 (this one is " + std::to_string(columns) + " x " +
         std::to_string(rows) + "); Ctrl-C quits";
}

struct Probe {
  e2e::Session S;
  int Events = 0;  // events the probe has shown so far
};

// The probe, which draws on every row, the first included.
e2e::Options ProbeOptions() {
  e2e::Options o;
  o.Program = kProbe;
  o.WatchRowOne = false;
  return o;
}

// Starts the probe and waits until its whole screen is drawn.
void Launch(Probe& p, e2e::Options options = ProbeOptions()) {
  options.Program = kProbe;
  options.WatchRowOne = false;
  ASSERT_TRUE(e2e::Start(p.S, options)) << p.S.Stderr;
  ASSERT_TRUE(e2e::WaitForText(p.S, "terminal probe")) << e2e::ScreenText(p.S) << p.S.Stderr;
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 80, 25, "*")) << e2e::ScreenText(p.S);
}

e2e::Options Term(const std::string& term) {
  e2e::Options o = ProbeOptions();
  o.Term = term;
  return o;
}

// The defaults with one environment setting ("NAME=value") on top.
e2e::Options Env(const std::string& setting) {
  e2e::Options o = ProbeOptions();
  o.Env = {setting};
  return o;
}

std::string KeyText(keys::Key code) {
  char text[16];
  std::snprintf(text, sizeof text, "key %04X", code);
  return text;
}

// Waits for the probe's next event line (on the terminal's row 20, or
// another) to read as expected.
bool NextEvent(Probe& p, const std::string& what, int row = 20) {
  char prefix[24];
  std::snprintf(prefix, sizeof prefix, "event %03d: ", ++p.Events);
  return e2e::WaitForTextAt(p.S, 1, row, prefix + what + " ");
}

// The terminal as it was before the program: main screen, no mouse
// reports, cursor shown.
void ExpectPutBack(const e2e::Session& s) {
  EXPECT_FALSE(s.AltScreen);
  EXPECT_EQ(s.MouseMode, e2e::kMouseNone);
  EXPECT_TRUE(s.Cursor.Visible);
}

// Waits for the probe to end: its exit code, all it wrote to stderr, and
// the terminal put back.
void ExpectEnded(Probe& p, int exitCode, const std::string& stderrText) {
  ASSERT_TRUE(e2e::WaitExit(p.S));
  EXPECT_EQ(p.S.ExitCode, exitCode);
  EXPECT_EQ(p.S.Stderr, stderrText);
  ExpectPutBack(p.S);
}

bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

int Count(const std::string& text, char c) {
  int n = 0;
  for (char t : text) n += t == c;
  return n;
}

TEST(Terminal, FramesAndSymbolsShowAsTheirGlyphsWhereDrawn) {
  Probe p;
  Launch(p);
  EXPECT_TRUE(StartsWith(e2e::RowText(p.S, 3), "  ┌────────┐  ╔════════╗ "))
      << e2e::RowText(p.S, 3);
  EXPECT_TRUE(StartsWith(e2e::RowText(p.S, 4), "  │        │  ║        ║ "))
      << e2e::RowText(p.S, 4);
  EXPECT_TRUE(StartsWith(e2e::RowText(p.S, 6), "  └────────┘  ╚════════╝ "))
      << e2e::RowText(p.S, 6);
  const struct {
    int Column, Row;
    char32_t Glyph;
  } cells[] = {{3, 3, U'┌'},  {4, 3, U'─'},  {12, 3, U'┐'}, {3, 5, U'│'},
               {3, 6, U'└'},  {12, 6, U'┘'}, {15, 3, U'╔'}, {16, 3, U'═'},
               {24, 3, U'╗'}, {24, 4, U'║'}, {15, 6, U'╚'}, {24, 6, U'╝'},
               {3, 8, U'◄'},  {4, 8, U'┘'},  {6, 8, U'█'},  {80, 25, U'*'}};
  for (const auto& c : cells) {
    EXPECT_EQ(e2e::CellAt(p.S, c.Column, c.Row).Glyph, c.Glyph)
        << "column " << c.Column << " row " << c.Row;
  }
  EXPECT_TRUE(p.S.AltScreen);
  EXPECT_EQ(p.S.MouseMode, e2e::kMouseMove);
}

TEST(Terminal, PcColoursShowAsTheTerminalsColours) {
  Probe p;
  Launch(p);
  const e2e::Cell yellowOnBlue = e2e::CellAt(p.S, 4, 10);
  EXPECT_EQ(yellowOnBlue.Glyph, U'Y');
  EXPECT_TRUE(yellowOnBlue.Back.Indexed);
  EXPECT_EQ(yellowOnBlue.Back.Index, 4);   // ANSI blue
  EXPECT_EQ(yellowOnBlue.Fore.Index, 11);  // bright yellow
  EXPECT_FALSE(yellowOnBlue.Bold);
  EXPECT_FALSE(yellowOnBlue.Blink);
  const e2e::Cell plain = e2e::CellAt(p.S, 1, 1);
  EXPECT_EQ(plain.Fore.Index, 7);
  EXPECT_EQ(plain.Back.Index, 0);
  EXPECT_FALSE(plain.Blink);
  const e2e::Cell blinking = e2e::CellAt(p.S, 3, 11);
  EXPECT_EQ(blinking.Glyph, U'B');
  EXPECT_TRUE(blinking.Blink);
  EXPECT_EQ(blinking.Fore.Index, 7);
}

TEST(Terminal, EightColourTerminalShowsBrightForegroundsBold) {
  Probe p;
  Launch(p, Term("xterm"));
  const e2e::Cell yellowOnBlue = e2e::CellAt(p.S, 4, 10);
  EXPECT_EQ(yellowOnBlue.Back.Index, 4);
  EXPECT_EQ(yellowOnBlue.Fore.Index, 3);
  EXPECT_TRUE(yellowOnBlue.Bold);
  EXPECT_TRUE(e2e::CellAt(p.S, 3, 11).Blink);
}

TEST(Terminal, NoColorSendsNoColour) {
  Probe p;
  Launch(p, Env("NO_COLOR=1"));
  EXPECT_TRUE(e2e::ScreenHas(p.S, "monochrome"));
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const e2e::Cell c = e2e::CellAt(p.S, column, row);
      ASSERT_TRUE(c.Fore.Default && c.Back.Default) << "column " << column << " row " << row;
    }
  }
  const e2e::Cell yellowOnBlue = e2e::CellAt(p.S, 4, 10);
  EXPECT_TRUE(yellowOnBlue.Bold);
  EXPECT_TRUE(yellowOnBlue.Reverse);
  EXPECT_TRUE(e2e::CellAt(p.S, 3, 11).Blink);
  EXPECT_FALSE(e2e::CellAt(p.S, 1, 1).Bold);
  EXPECT_FALSE(e2e::CellAt(p.S, 1, 1).Reverse);
}

TEST(Terminal, EmptyNoColorKeepsColour) {
  Probe p;
  Launch(p, Env("NO_COLOR="));
  EXPECT_TRUE(e2e::ScreenHas(p.S, "colour"));
  EXPECT_EQ(e2e::CellAt(p.S, 4, 10).Back.Index, 4);
}

TEST(Terminal, TerminalWithoutColoursIsMonochrome) {
  if (!e2e::TermKnown("vt100")) GTEST_SKIP() << "no terminfo for vt100";
  Probe p;
  Launch(p, Term("vt100"));
  EXPECT_TRUE(e2e::ScreenHas(p.S, "monochrome"));
  EXPECT_TRUE(e2e::CellAt(p.S, 4, 10).Back.Default);
}

TEST(Terminal, ControlBytesInCellsShowAsGlyphsAndChangeNothingElse) {
  Probe p;
  Launch(p);
  e2e::WaitIdle(p.S);
  std::string row12 = "  [←•¢♪]END";
  row12.append(80 - 11, ' ');
  EXPECT_EQ(e2e::RowText(p.S, 12), row12);
  EXPECT_EQ(e2e::RowText(p.S, 13), std::string(80, ' '));
  std::string row11 = "  BLINK";
  row11.append(80 - 7, ' ');
  EXPECT_EQ(e2e::RowText(p.S, 11), row11);
  EXPECT_EQ(e2e::CellAt(p.S, 8, 12).Fore.Index, 7);
  EXPECT_EQ(p.S.Bells, 0);
  EXPECT_EQ(p.S.Cursor.Column, 2);
  EXPECT_EQ(p.S.Cursor.Row, 23);
  EXPECT_TRUE(p.S.AltScreen);
}

TEST(Terminal, NonUtf8LocaleDrawsFramesWithLineDrawingCharacters) {
  Probe p;
  Launch(p, Env("LC_ALL=C"));
  EXPECT_TRUE(StartsWith(e2e::RowText(p.S, 3), "  ┌────────┐  ┌────────┐ "))
      << e2e::RowText(p.S, 3);
  EXPECT_EQ(e2e::CellAt(p.S, 12, 6).Glyph, U'┘');
  EXPECT_EQ(e2e::CellAt(p.S, 6, 12).Glyph, U'c');  // 0x9B, the cent sign
  EXPECT_EQ(e2e::CellAt(p.S, 6, 8).Glyph, U'#');   // the full block
}

TEST(Terminal, CursorShapeAndVisibility) {
  Probe p;
  Launch(p);
  EXPECT_TRUE(p.S.Cursor.Visible);
  EXPECT_EQ(p.S.Cursor.Shape, e2e::kShapeUnderline);  // scan lines 6..7
  // The cursor follows the cells in a write of its own.
  auto cursorIs = [&](bool visible, int shape) {
    return e2e::WaitUntil(
        p.S, [&] { return p.S.Cursor.Visible == visible && p.S.Cursor.Shape == shape; }, 2000);
  };
  e2e::SendText(p.S, "c");
  ASSERT_TRUE(NextEvent(p, KeyText('c')));
  EXPECT_TRUE(cursorIs(true, e2e::kShapeBlock));  // 0..7
  e2e::SendText(p.S, "c");
  ASSERT_TRUE(NextEvent(p, KeyText('c')));
  EXPECT_TRUE(cursorIs(false, e2e::kShapeBlock));
  e2e::SendText(p.S, "c");
  ASSERT_TRUE(NextEvent(p, KeyText('c')));
  EXPECT_TRUE(cursorIs(true, e2e::kShapeUnderline));
  EXPECT_EQ(p.S.Cursor.Column, 2);
  EXPECT_EQ(p.S.Cursor.Row, 23);
}

TEST(Terminal, ToneRingsTheBellAndLastsItsDuration) {
  Probe p;
  Launch(p);
  const auto start = std::chrono::steady_clock::now();
  e2e::SendText(p.S, "b");
  ASSERT_TRUE(NextEvent(p, KeyText('b')));
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                      std::chrono::steady_clock::now() - start)
                      .count();
  EXPECT_EQ(p.S.Bells, 1);
  EXPECT_GE(ms, 190);
}

TEST(Terminal, ToneOnTheLinuxConsoleSetsPitchAndLengthFirst) {
  if (!e2e::TermKnown("linux")) GTEST_SKIP() << "no terminfo for linux";
  Probe p;
  Launch(p, Term("linux"));
  e2e::SendText(p.S, "b");
  ASSERT_TRUE(NextEvent(p, KeyText('b')));
  EXPECT_NE(p.S.Output.find("\x1b[10;800]\x1b[11;200]\a"), std::string::npos);
  EXPECT_EQ(p.S.Bells, 1);
}

// Ways out: each puts the terminal back before anything reaches stderr.
TEST(Terminal, QuitEndsWithCodeZeroAndPutsTheTerminalBack) {
  Probe p;
  Launch(p);
  e2e::SendText(p.S, "q");
  ExpectEnded(p, 0, "");
  EXPECT_EQ(p.S.Cursor.Shape, e2e::kShapeBlock);  // the terminal's own again
}

TEST(Terminal, CtrlCIsCtrlBreak) {
  Probe p;
  Launch(p);
  e2e::MouseMove(p.S, 5, 5);
  ASSERT_TRUE(NextEvent(p, "mouse col 5 row 5 left 0 right 0 wheel 0"));
  e2e::SendText(p.S, "\x03");
  ExpectEnded(p, 255, "^C\n");
  EXPECT_FALSE(e2e::ScreenHas(p.S, "terminal probe"));
}

TEST(Terminal, RunTimeErrorIsReportedAfterThePutBack) {
  Probe p;
  Launch(p);
  e2e::SendText(p.S, "r");
  ExpectEnded(p, 100, "Runtime error 100 at 0000:0000.\n");
}

TEST(Terminal, SignalsFromOutsidePutTheTerminalBack) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT, SIGQUIT}) {
    SCOPED_TRACE(testing::Message() << "signal " << sig);
    Probe p;
    Launch(p);
    e2e::Signal(p.S, sig);
    ASSERT_TRUE(e2e::WaitExit(p.S));
    EXPECT_EQ(p.S.ExitCode, 128 + sig);
    ExpectPutBack(p.S);
  }
}

// A terminal that goes away ends the program as a hang-up does, also when
// the hang-up signal is ignored (nohup): it never waits on a dead terminal.
TEST(Terminal, ATerminalThatGoesAwayEndsTheProgramEvenWithHangupsIgnored) {
  Probe p;
  e2e::Options o = ProbeOptions();
  o.IgnoreHangup = true;
  Launch(p, o);
  ASSERT_TRUE(e2e::WaitIdle(p.S));
  e2e::HangUp(p.S);
  ASSERT_TRUE(e2e::WaitExit(p.S));
  EXPECT_EQ(p.S.ExitCode, 128 + SIGHUP);
}

// The Linux console has no alternate screen: whatever the way out, the
// cursor ends on the bottom line, so the shell's prompt comes below the
// program's last picture and not over it, also after a resize.
TEST(Terminal, WithoutAnAlternateScreenEveryWayOutLeavesTheCursorOnTheBottomLine) {
  for (int sig : {0, SIGTERM, SIGHUP}) {
    SCOPED_TRACE(testing::Message() << "signal " << sig);
    Probe p;
    e2e::Options o = Term("linux");
    o.Rows = 28;
    Launch(p, o);
    ASSERT_TRUE(e2e::WaitIdle(p.S));
    const std::size_t before = p.S.Output.size();
    e2e::Resize(p.S, 80, 30);
    // Drawn again: the resize has been seen.
    ASSERT_TRUE(e2e::WaitUntil(p.S, [&] { return p.S.Output.size() > before; }));
    if (sig == 0) {
      e2e::SendText(p.S, "q");
    } else {
      e2e::Signal(p.S, sig);
    }
    ASSERT_TRUE(e2e::WaitExit(p.S));
    EXPECT_EQ(p.S.Cursor.Row, 30);
    EXPECT_EQ(p.S.Cursor.Column, 1);
  }
  // A normal end clears the bottom line whole, wherever the cells left the
  // cursor.
  Probe p;
  Launch(p, Term("linux"));
  ASSERT_TRUE(e2e::WaitIdle(p.S));
  ASSERT_TRUE(StartsWith(e2e::RowText(p.S, 25), "bottom"));
  e2e::SendText(p.S, "q");
  ASSERT_TRUE(e2e::WaitExit(p.S));
  EXPECT_EQ(e2e::RowText(p.S, 25), std::string(80, ' '));
  EXPECT_EQ(p.S.Cursor.Row, 25);
  EXPECT_EQ(p.S.Cursor.Column, 1);
}

TEST(Terminal, WithoutATerminalOneLineAndExitCodeOne) {
  struct Case {
    const char* What;
    e2e::Options Options;
  };
  e2e::Options noStdin;
  noStdin.StdinTerminal = false;
  e2e::Options noStdout;
  noStdout.StdoutTerminal = false;
  e2e::Options unknown = Term("no-such-terminal-type");
  e2e::Options unset;
  unset.Env = {"TERM"};
  e2e::Options hostile = Term("\x1b]0;x\a");
  e2e::Options dumb = Term("dumb");  // known, but cannot move its cursor
  Case cases[] = {{"stdin", noStdin}, {"stdout", noStdout},           {"unknown TERM", unknown},
                  {"no TERM", unset}, {"TERM with escapes", hostile}, {"TERM=dumb", dumb}};
  for (Case& c : cases) {
    SCOPED_TRACE(c.What);
    e2e::Session s;
    c.Options.Program = kProbe;
    c.Options.WatchRowOne = false;
    ASSERT_TRUE(e2e::Start(s, c.Options));
    ASSERT_TRUE(e2e::WaitExit(s));
    EXPECT_EQ(s.ExitCode, 1);
    EXPECT_EQ(Count(s.Stderr, '\n'), 1) << s.Stderr;
    EXPECT_EQ(s.Stderr.back(), '\n');
    EXPECT_EQ(s.Stderr.find('\x1b'), std::string::npos) << s.Stderr;
    EXPECT_EQ(s.Output.find('\x1b'), std::string::npos);  // the terminal left alone
  }
}

TEST(Terminal, TooSmallShowsTheNoticeUntilResized) {
  Probe p;
  e2e::Options o = ProbeOptions();
  o.Rows = 23;
  ASSERT_TRUE(e2e::Start(p.S, o));
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 1, 1, TooSmall(80, 23))) << e2e::ScreenText(p.S);
  e2e::WaitIdle(p.S);
  EXPECT_FALSE(e2e::ScreenHas(p.S, "terminal probe"));
  EXPECT_FALSE(e2e::ScreenHas(p.S, "┌"));
  EXPECT_FALSE(p.S.Cursor.Visible);
  // Keys typed at the notice act on nothing: 'q' would end the probe.
  e2e::SendText(p.S, "q");
  EXPECT_FALSE(e2e::WaitExit(p.S, 300));

  e2e::Resize(p.S, 80, 25);
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 80, 25, "*")) << e2e::ScreenText(p.S);
  EXPECT_TRUE(e2e::WaitForTextAt(p.S, 1, 1, "terminal probe "));
  e2e::WaitIdle(p.S);
  EXPECT_EQ(e2e::CellAt(p.S, 3, 3).Glyph, U'┌');
  EXPECT_EQ(e2e::CellAt(p.S, 4, 10).Back.Index, 4);
  EXPECT_TRUE(p.S.Cursor.Visible);

  e2e::Resize(p.S, 79, 25);
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 1, 1, TooSmall(79, 25))) << e2e::ScreenText(p.S);
  // In the terminal's own colours, none of the screen's left.
  e2e::WaitIdle(p.S);
  for (const e2e::Cell& cell : {e2e::CellAt(p.S, 1, 1), e2e::CellAt(p.S, 79, 25)}) {
    EXPECT_TRUE(cell.Fore.Default && cell.Back.Default && !cell.Bold && !cell.Reverse);
  }
  EXPECT_FALSE(e2e::ScreenHas(p.S, "bottom"));
  e2e::Resize(p.S, 100, 30);
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 80, 25, "*")) << e2e::ScreenText(p.S);
  EXPECT_TRUE(e2e::WaitForTextAt(p.S, 1, 1, "terminal probe "));
  e2e::WaitIdle(p.S);
  EXPECT_EQ(e2e::RowText(p.S, 26), std::string(100, ' '));
  EXPECT_EQ(e2e::RowText(p.S, 3).substr(e2e::RowText(p.S, 3).size() - 20), std::string(20, ' '));
}

TEST(Terminal, CtrlCQuitsAtTheNotice) {
  Probe p;
  e2e::Options o = ProbeOptions();
  o.Columns = 72;
  o.Rows = 20;
  ASSERT_TRUE(e2e::Start(p.S, o));
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 1, 1, TooSmall(72, 20).substr(0, 72)))
      << e2e::ScreenText(p.S);
  e2e::SendText(p.S, "\x03");
  ExpectEnded(p, 255, "^C\n");
}

// The notice wraps at its spaces to the terminal's width, so that every
// word of it shows, Ctrl-C quits included; the rows below it stay blank.
TEST(Terminal, TheNoticeWrapsToNarrowTerminals) {
  const struct {
    int Columns, Rows;
    std::vector<std::string> Lines;
  } sizes[] = {
      {60, 20, {"needs a terminal of at least 80 x 24 (this one is 60 x 20);", "Ctrl-C quits"}},
      {20, 6, {"needs a terminal of", "at least 80 x 24", "(this one is 20 x", "6); Ctrl-C quits"}},
  };
  for (const auto& size : sizes) {
    SCOPED_TRACE(std::to_string(size.Columns) + " x " + std::to_string(size.Rows));
    Probe p;
    e2e::Options o = ProbeOptions();
    o.Columns = size.Columns;
    o.Rows = size.Rows;
    ASSERT_TRUE(e2e::Start(p.S, o));
    ASSERT_TRUE(e2e::WaitForTextAt(p.S, 1, static_cast<int>(size.Lines.size()), size.Lines.back()))
        << e2e::ScreenText(p.S);
    e2e::WaitIdle(p.S);
    for (int row = 1; row <= size.Rows; ++row) {
      const std::size_t i = static_cast<std::size_t>(row - 1);
      std::string line = i < size.Lines.size() ? size.Lines[i] : "";
      line.resize(static_cast<std::size_t>(size.Columns), ' ');
      EXPECT_EQ(e2e::RowText(p.S, row), line) << "row " << row;
    }
    e2e::SendText(p.S, "\x03");
    ExpectEnded(p, 255, "^C\n");
  }
}

// A terminal of 24 rows shows the screen from its second row on: the
// terminal's row 1 is the screen's row 2, and the cursor and the mouse
// shift with it.
TEST(Terminal, TwentyFourRowsShowTheScreenWithoutItsFirstRow) {
  Probe p;
  e2e::Options o = ProbeOptions();
  o.Rows = 24;
  ASSERT_TRUE(e2e::Start(p.S, o));
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 80, 24, "*")) << e2e::ScreenText(p.S);
  ASSERT_TRUE(e2e::WaitIdle(p.S));
  EXPECT_FALSE(e2e::ScreenHas(p.S, "terminal probe"));
  EXPECT_EQ(e2e::RowText(p.S, 1), std::string(80, ' '));  // the screen's row 2
  EXPECT_TRUE(StartsWith(e2e::RowText(p.S, 2), "  ┌────────┐  ╔════════╗ "))
      << e2e::ScreenText(p.S);
  EXPECT_TRUE(StartsWith(e2e::RowText(p.S, 24), "bottom"));
  EXPECT_EQ(e2e::CellAt(p.S, 4, 9).Back.Index, 4);  // yellow on blue, screen row 10
  EXPECT_EQ(p.S.Cursor.Row, 22);
  EXPECT_EQ(p.S.Cursor.Column, 2);
  e2e::MouseMove(p.S, 10, 5);
  ASSERT_TRUE(NextEvent(p, "mouse col 10 row 6 left 0 right 0 wheel 0", 19))
      << e2e::ScreenText(p.S);
  e2e::MouseButton(p.S, 1, true);
  ASSERT_TRUE(NextEvent(p, "mouse col 10 row 6 left 1 right 0 wheel 0", 19))
      << e2e::ScreenText(p.S);
  e2e::MouseButton(p.S, 1, false);
  ASSERT_TRUE(NextEvent(p, "mouse col 10 row 6 left 0 right 0 wheel 0", 19))
      << e2e::ScreenText(p.S);

  e2e::Resize(p.S, 80, 25);
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 1, 1, "terminal probe ")) << e2e::ScreenText(p.S);
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 80, 25, "*")) << e2e::ScreenText(p.S);
  e2e::WaitIdle(p.S);
  EXPECT_EQ(p.S.Cursor.Row, 23);
  e2e::Resize(p.S, 90, 24);
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 80, 24, "*")) << e2e::ScreenText(p.S);
  e2e::WaitIdle(p.S);
  EXPECT_FALSE(e2e::ScreenHas(p.S, "terminal probe"));
  EXPECT_EQ(p.S.Cursor.Row, 22);
}

// A resize in the first moments after the start, before the program has
// set up its handling of resizes, is not lost. The resizes come at times
// spread over the program's first milliseconds.
TEST(Terminal, AResizeRightAfterTheStartIsNotLost) {
  constexpr int kStarts = 60;
  constexpr int kStepUs = 150;
  int lost = 0;
  for (int i = 0; i < kStarts; ++i) {
    e2e::Session s;
    e2e::Options o = ProbeOptions();
    o.Rows = 20;
    ASSERT_TRUE(e2e::Start(s, o));
    std::this_thread::sleep_for(std::chrono::microseconds(i * kStepUs));
    e2e::Resize(s, 80, 25);
    if (!e2e::WaitForTextAt(s, 80, 25, "*", 3000)) ++lost;
  }
  std::printf("%d of %d starts lost an early resize\n", lost, kStarts);
  EXPECT_EQ(lost, 0);
}

TEST(Terminal, AnyResizeDrawsTheScreenWhole) {
  Probe p;
  e2e::Options o = ProbeOptions();
  o.Columns = 100;
  o.Rows = 30;
  Launch(p, o);
  e2e::WaitIdle(p.S);
  const std::size_t before = p.S.Output.size();
  e2e::Resize(p.S, 90, 30);
  ASSERT_TRUE(e2e::WaitIdle(p.S));
  // Every drawn cell again: the frames, texts and colours, not a diff.
  const std::string sent = p.S.Output.substr(before);
  EXPECT_NE(sent.find("terminal probe"), std::string::npos);
  EXPECT_NE(sent.find("bottom"), std::string::npos);
  EXPECT_EQ(e2e::CellAt(p.S, 80, 25).Glyph, U'*');
}

// A change of two cells sends a few dozen bytes: only what changed since
// the last look, the hidden cursor not moved back, no reset at the end.
TEST(Terminal, MovingTheHighlightSendsOnlyTheTwoChangedCells) {
  Probe p;
  Launch(p);
  ASSERT_TRUE(e2e::WaitIdle(p.S));
  std::size_t most = 0;
  for (int step = 1; step <= 5; ++step) {
    const std::size_t before = p.S.Output.size();
    e2e::SendText(p.S, "m");
    ASSERT_TRUE(
        e2e::WaitUntil(p.S, [&] { return e2e::CellAt(p.S, 3 + step, 14).Back.Index == 7; }));
    ASSERT_TRUE(e2e::WaitIdle(p.S, 100));
    EXPECT_EQ(e2e::CellAt(p.S, 2 + step, 14).Back.Index, 0);
    const std::size_t sent = p.S.Output.size() - before;
    most = std::max(most, sent);
  }
  std::printf("moving the highlight (two cells) sent at most %zu bytes\n", most);
  RecordProperty("HighlightMoveBytes", static_cast<int>(most));
  EXPECT_LE(most, 40u);
}

// Mouse reports as the terminal sends them (SGR, which the program asks
// for) and in the older X10 form.
TEST(Terminal, MouseReports) {
  Probe p;
  Launch(p);
  e2e::MouseMove(p.S, 10, 5);
  ASSERT_TRUE(NextEvent(p, "mouse col 10 row 5 left 0 right 0 wheel 0")) << e2e::ScreenText(p.S);
  e2e::MouseButton(p.S, 1, true);
  ASSERT_TRUE(NextEvent(p, "mouse col 10 row 5 left 1 right 0 wheel 0")) << e2e::ScreenText(p.S);
  e2e::MouseMove(p.S, 12, 6);
  ASSERT_TRUE(NextEvent(p, "mouse col 12 row 6 left 1 right 0 wheel 0")) << e2e::ScreenText(p.S);
  e2e::MouseButton(p.S, 1, false);
  ASSERT_TRUE(NextEvent(p, "mouse col 12 row 6 left 0 right 0 wheel 0")) << e2e::ScreenText(p.S);
  e2e::MouseButton(p.S, 3, true);
  ASSERT_TRUE(NextEvent(p, "mouse col 12 row 6 left 0 right 1 wheel 0")) << e2e::ScreenText(p.S);
  e2e::MouseButton(p.S, 3, false);
  ASSERT_TRUE(NextEvent(p, "mouse col 12 row 6 left 0 right 0 wheel 0")) << e2e::ScreenText(p.S);
  e2e::MouseButton(p.S, 4, true);
  ASSERT_TRUE(NextEvent(p, "mouse col 12 row 6 left 0 right 0 wheel -1")) << e2e::ScreenText(p.S);
  e2e::MouseButton(p.S, 5, true);
  ASSERT_TRUE(NextEvent(p, "mouse col 12 row 6 left 0 right 0 wheel 1")) << e2e::ScreenText(p.S);
  // X10: ESC [ M and the button, column and row, each plus 32.
  e2e::SendBytes(p.S, "\x1b[M\x20\x2a\x25");
  ASSERT_TRUE(NextEvent(p, "mouse col 10 row 5 left 1 right 0 wheel 0")) << e2e::ScreenText(p.S);
  e2e::SendBytes(p.S, "\x1b[M\x23\x2a\x25");
  ASSERT_TRUE(NextEvent(p, "mouse col 10 row 5 left 0 right 0 wheel 0")) << e2e::ScreenText(p.S);
  e2e::SendText(p.S, "k");
  ASSERT_TRUE(NextEvent(p, KeyText('k')));
}

TEST(Terminal, EscAloneAgainstEscFollowedByALetter) {
  Probe p;
  Launch(p);
  e2e::SendBytes(p.S, "\x1b");
  ASSERT_TRUE(NextEvent(p, KeyText(keys::Esc))) << e2e::ScreenText(p.S);
  e2e::SendBytes(p.S, "a");
  ASSERT_TRUE(NextEvent(p, KeyText('a')));
  e2e::SendBytes(p.S,
                 "\x1b"
                 "a");
  ASSERT_TRUE(NextEvent(p, KeyText(keys::Alt('A'))));
  e2e::SendChar(p.S, U'z', VTERM_MOD_ALT);
  ASSERT_TRUE(NextEvent(p, KeyText(keys::Alt('Z'))));
  e2e::SendKey(p.S, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(NextEvent(p, KeyText(keys::Esc)));
}

// Typed characters in the UTF-8 locale come back as their code page byte;
// a lone byte with the meta bit is Alt.
TEST(Terminal, TypedCharactersAndTheMetaBit) {
  Probe p;
  Launch(p);
  e2e::SendChar(p.S, U'½');
  ASSERT_TRUE(NextEvent(p, KeyText(0xAB))) << e2e::ScreenText(p.S);
  e2e::SendChar(p.S, U'î');  // xterm's Alt-n in a UTF-8 locale
  ASSERT_TRUE(NextEvent(p, KeyText(keys::Alt('N')))) << e2e::ScreenText(p.S);
  e2e::SendChar(p.S, U'♥');  // the glyph of byte 3, yet no Ctrl-C
  e2e::SendText(p.S, "k");
  ASSERT_TRUE(NextEvent(p, KeyText('k'))) << e2e::ScreenText(p.S);
  e2e::SendBytes(p.S, "\xe1");
  ASSERT_TRUE(NextEvent(p, KeyText(keys::Alt('A')))) << e2e::ScreenText(p.S);
}

struct NamedKey {
  const char* Name;
  const char* Capability;  // its terminfo name
  const char* Xterm;       // the xterm sequence added where terminfo lacks it
  keys::Key Code;
  VTermKey Key;
  VTermModifier Modifiers;
};

constexpr NamedKey kNamedKeys[] = {
    {"Up", "kcuu1", nullptr, keys::Up, VTERM_KEY_UP, VTERM_MOD_NONE},
    {"Down", "kcud1", nullptr, keys::Down, VTERM_KEY_DOWN, VTERM_MOD_NONE},
    {"Left", "kcub1", nullptr, keys::Left, VTERM_KEY_LEFT, VTERM_MOD_NONE},
    {"Right", "kcuf1", nullptr, keys::Right, VTERM_KEY_RIGHT, VTERM_MOD_NONE},
    {"Home", "khome", nullptr, keys::Home, VTERM_KEY_HOME, VTERM_MOD_NONE},
    {"End", "kend", nullptr, keys::End, VTERM_KEY_END, VTERM_MOD_NONE},
    {"PgUp", "kpp", nullptr, keys::PgUp, VTERM_KEY_PAGEUP, VTERM_MOD_NONE},
    {"PgDn", "knp", nullptr, keys::PgDn, VTERM_KEY_PAGEDOWN, VTERM_MOD_NONE},
    {"Ins", "kich1", nullptr, keys::Ins, VTERM_KEY_INS, VTERM_MOD_NONE},
    {"Del", "kdch1", nullptr, keys::Del, VTERM_KEY_DEL, VTERM_MOD_NONE},
    {"Ctrl-Home", "kHOM5", "\x1b[1;5H", keys::CtrlHome, VTERM_KEY_HOME, VTERM_MOD_CTRL},
    {"Ctrl-End", "kEND5", "\x1b[1;5F", keys::CtrlEnd, VTERM_KEY_END, VTERM_MOD_CTRL},
    {"Ctrl-Left", "kLFT5", "\x1b[1;5D", keys::CtrlLeft, VTERM_KEY_LEFT, VTERM_MOD_CTRL},
    {"Ctrl-Right", "kRIT5", "\x1b[1;5C", keys::CtrlRight, VTERM_KEY_RIGHT, VTERM_MOD_CTRL},
    {"F1", "kf1", nullptr, keys::F1, VTermKey(VTERM_KEY_FUNCTION(1)), VTERM_MOD_NONE},
    {"F2", "kf2", nullptr, keys::F2, VTermKey(VTERM_KEY_FUNCTION(2)), VTERM_MOD_NONE},
    {"F3", "kf3", nullptr, keys::F3, VTermKey(VTERM_KEY_FUNCTION(3)), VTERM_MOD_NONE},
    {"F4", "kf4", nullptr, keys::F4, VTermKey(VTERM_KEY_FUNCTION(4)), VTERM_MOD_NONE},
    {"F5", "kf5", nullptr, keys::F5, VTermKey(VTERM_KEY_FUNCTION(5)), VTERM_MOD_NONE},
    {"F6", "kf6", nullptr, keys::F6, VTermKey(VTERM_KEY_FUNCTION(6)), VTERM_MOD_NONE},
    {"F7", "kf7", nullptr, keys::F7, VTermKey(VTERM_KEY_FUNCTION(7)), VTERM_MOD_NONE},
    {"F8", "kf8", nullptr, keys::F8, VTermKey(VTERM_KEY_FUNCTION(8)), VTERM_MOD_NONE},
    {"F9", "kf9", nullptr, keys::F9, VTermKey(VTERM_KEY_FUNCTION(9)), VTERM_MOD_NONE},
    {"F10", "kf10", nullptr, keys::F10, VTermKey(VTERM_KEY_FUNCTION(10)), VTERM_MOD_NONE},
};

// The keys as an xterm sends them (libvterm's keyboard, which follows the
// cursor-key mode the program sets).
TEST(Terminal, NamedKeysAsAnXtermSendsThem) {
  Probe p;
  Launch(p);
  for (const NamedKey& k : kNamedKeys) {
    e2e::SendKey(p.S, k.Key, k.Modifiers);
    ASSERT_TRUE(NextEvent(p, KeyText(k.Code))) << k.Name << "\n" << e2e::ScreenText(p.S);
  }
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    e2e::SendChar(p.S, static_cast<char32_t>(letter), VTERM_MOD_ALT);
    ASSERT_TRUE(NextEvent(p, KeyText(keys::Alt(letter)))) << "Alt-" << letter;
  }
}

// tmux and PuTTY send Home and End as ESC [ 1 ~ and ESC [ 4 ~ whatever the
// terminal type says; the xterm descriptions lack them.
TEST(Terminal, HomeAndEndAsTmuxAndPuttySendThem) {
  for (const char* term : {"xterm", "xterm-256color", "screen"}) {
    SCOPED_TRACE(term);
    Probe p;
    Launch(p, Term(term));
    e2e::SendBytes(p.S, "\x1b[1~");
    ASSERT_TRUE(NextEvent(p, KeyText(keys::Home))) << e2e::ScreenText(p.S);
    e2e::SendBytes(p.S, "\x1b[4~");
    ASSERT_TRUE(NextEvent(p, KeyText(keys::End))) << e2e::ScreenText(p.S);
  }
}

// Ctrl-L draws the whole screen again after other output spoiled it, and
// is no key for the program.
TEST(Terminal, CtrlLDrawsTheScreenAgainAndIsNoKey) {
  Probe p;
  Launch(p);
  e2e::SendText(p.S, "k");
  ASSERT_TRUE(NextEvent(p, KeyText('k')));
  ASSERT_TRUE(e2e::WaitIdle(p.S));
  e2e::Spoil(p.S, "\x1b[H\x1b[2Jspoilt");
  ASSERT_FALSE(e2e::ScreenHas(p.S, "terminal probe"));
  e2e::SendText(p.S, "\x0c");
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 1, 1, "terminal probe ")) << e2e::ScreenText(p.S);
  ASSERT_TRUE(e2e::WaitForTextAt(p.S, 80, 25, "*")) << e2e::ScreenText(p.S);
  e2e::WaitIdle(p.S);
  EXPECT_EQ(e2e::CellAt(p.S, 3, 3).Glyph, U'┌');
  EXPECT_EQ(e2e::CellAt(p.S, 4, 10).Back.Index, 4);
  EXPECT_TRUE(StartsWith(e2e::RowText(p.S, 20), "event 001: " + KeyText('k')));
  EXPECT_EQ(p.S.Cursor.Row, 23);
  e2e::SendText(p.S, "j");
  ASSERT_TRUE(NextEvent(p, KeyText('j'))) << e2e::ScreenText(p.S);
}

struct EscDelayCase {
  const char* Name;
  const char* Setting;  // the ESCDELAY environment entry; "ESCDELAY" alone unsets
  bool Alt;             // an Esc and a letter 150 ms later make Alt and the letter
};

void PrintTo(const EscDelayCase& c, std::ostream* os) { *os << c.Name; }

class EscDelay : public testing::TestWithParam<EscDelayCase> {};

// The time after an Esc within which a letter makes Alt: 25 ms unless
// ESCDELAY sets another time from 1 to 10000.
TEST_P(EscDelay, DecidesBetweenEscAndAlt) {
  Probe p;
  Launch(p, Env(GetParam().Setting));
  e2e::SendBytes(p.S, "\x1b");
  if (GetParam().Alt) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    e2e::SendText(p.S, "a");
    ASSERT_TRUE(NextEvent(p, KeyText(keys::Alt('A')))) << e2e::ScreenText(p.S);
  } else {
    // The Esc is reported alone once its short delay has passed, before the
    // letter is sent: a busy machine cannot join the two.
    ASSERT_TRUE(NextEvent(p, KeyText(keys::Esc))) << e2e::ScreenText(p.S);
    e2e::SendText(p.S, "a");
    ASSERT_TRUE(NextEvent(p, KeyText('a'))) << e2e::ScreenText(p.S);
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, EscDelay,
                         testing::Values(EscDelayCase{"Unset", "ESCDELAY", false},
                                         EscDelayCase{"SlowLink", "ESCDELAY=400", true},
                                         EscDelayCase{"Short", "ESCDELAY=50", false},
                                         EscDelayCase{"NotANumber", "ESCDELAY=slow", false},
                                         EscDelayCase{"OverTheLimit", "ESCDELAY=20000", false}),
                         [](const testing::TestParamInfo<EscDelayCase>& p) {
                           return std::string(p.param.Name);
                         });

struct SentKey {
  const char* Name;
  const char* Bytes;
  keys::Key Code;
};

// Key sequences as terminals send them whatever TERM says.
constexpr SentKey kCommonForms[] = {
    {"CSI Up", "\x1b[A", keys::Up},
    {"CSI Down", "\x1b[B", keys::Down},
    {"CSI Right", "\x1b[C", keys::Right},
    {"CSI Left", "\x1b[D", keys::Left},
    {"SS3 Up", "\x1bOA", keys::Up},
    {"SS3 Down", "\x1bOB", keys::Down},
    {"xterm Home", "\x1b[H", keys::Home},
    {"xterm End", "\x1b[F", keys::End},
    {"SS3 Home", "\x1bOH", keys::Home},
    {"SS3 End", "\x1bOF", keys::End},
    {"vt220 Home", "\x1b[1~", keys::Home},
    {"vt220 End", "\x1b[4~", keys::End},
    {"rxvt Home", "\x1b[7~", keys::Home},
    {"rxvt End", "\x1b[8~", keys::End},
    {"PgUp", "\x1b[5~", keys::PgUp},
    {"PgDn", "\x1b[6~", keys::PgDn},
    {"Ins", "\x1b[2~", keys::Ins},
    {"Del", "\x1b[3~", keys::Del},
    {"xterm F1", "\x1bOP", keys::F1},
    {"xterm F5", "\x1b[15~", keys::F5},
    {"vt220 F1", "\x1b[11~", keys::F1},
    {"vt220 F4", "\x1b[14~", keys::F4},
    {"Linux F1", "\x1b[[A", keys::F1},
    {"Linux F5", "\x1b[[E", keys::F5},
    {"F6", "\x1b[17~", keys::F6},
    {"F10", "\x1b[21~", keys::F10},
    {"xterm Ctrl-Home", "\x1b[1;5H", keys::CtrlHome},
    {"xterm Ctrl-End", "\x1b[1;5F", keys::CtrlEnd},
    {"rxvt Ctrl-Home", "\x1b[7^", keys::CtrlHome},
    {"rxvt Ctrl-End", "\x1b[8^", keys::CtrlEnd},
};

class CommonForms : public testing::TestWithParam<const char*> {};

TEST_P(CommonForms, AreTheirKeysWhateverTheTerminalTypeSays) {
  const std::string term = GetParam();
  if (!e2e::TermKnown(term)) GTEST_SKIP() << "no terminfo for " << term;
  Probe p;
  Launch(p, Term(term));
  for (const SentKey& k : kCommonForms) {
    e2e::SendBytes(p.S, k.Bytes);
    ASSERT_TRUE(NextEvent(p, KeyText(k.Code))) << k.Name << "\n" << e2e::ScreenText(p.S);
    e2e::SendText(p.S, "k");  // nothing of the sequence left over
    ASSERT_TRUE(NextEvent(p, KeyText('k'))) << k.Name << "\n" << e2e::ScreenText(p.S);
  }
  // As libvterm's keyboard sends them, in the cursor-key mode the program set.
  for (const auto& [key, code] : {std::pair{VTERM_KEY_UP, keys::Up},
                                  {VTERM_KEY_HOME, keys::Home},
                                  {VTERM_KEY_END, keys::End}}) {
    e2e::SendKey(p.S, key);
    ASSERT_TRUE(NextEvent(p, KeyText(code))) << e2e::ScreenText(p.S);
  }
}

INSTANTIATE_TEST_SUITE_P(Terms, CommonForms, testing::Values("xterm-256color", "vt220"),
                         [](const testing::TestParamInfo<const char*>& p) {
                           std::string name = p.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

class TerminalType : public testing::TestWithParam<const char*> {};

// Each terminal type with the sequences its own description gives.
TEST_P(TerminalType, DecodesItsKeysDrawsAndPutsBack) {
  const std::string term = GetParam();
  if (!e2e::TermKnown(term)) GTEST_SKIP() << "no terminfo for " << term;
  Probe p;
  Launch(p, Term(term));
  EXPECT_EQ(e2e::CellAt(p.S, 3, 3).Glyph, U'┌');
  EXPECT_EQ(e2e::CellAt(p.S, 24, 6).Glyph, U'╝');
  EXPECT_EQ(e2e::CellAt(p.S, 4, 10).Back.Index, 4);
  const e2e::Cell yellow = e2e::CellAt(p.S, 4, 10);
  EXPECT_TRUE(yellow.Fore.Index == 11 || (yellow.Fore.Index == 3 && yellow.Bold));
  for (const NamedKey& k : kNamedKeys) {
    std::string sequence = e2e::TerminfoString(term, k.Capability);
    if (sequence.empty() && k.Xterm != nullptr) sequence = k.Xterm;
    ASSERT_FALSE(sequence.empty()) << k.Name;
    e2e::SendBytes(p.S, sequence);
    ASSERT_TRUE(NextEvent(p, KeyText(k.Code))) << k.Name << "\n" << e2e::ScreenText(p.S);
  }
  for (char letter = 'a'; letter <= 'z'; ++letter) {
    e2e::SendBytes(p.S, std::string("\x1b") + letter);
    ASSERT_TRUE(NextEvent(p, KeyText(keys::Alt(letter)))) << "Alt-" << letter;
  }
  if (term == "linux") {
    EXPECT_EQ(p.S.MouseMode, e2e::kMouseNone);  // no terminal mouse on the console
  } else {
    EXPECT_EQ(p.S.MouseMode, e2e::kMouseMove);
    e2e::SendBytes(p.S, "\x1b[M\x20\x2a\x25");
    ASSERT_TRUE(NextEvent(p, "mouse col 10 row 5 left 1 right 0 wheel 0"));
    e2e::SendBytes(p.S, "\x1b[<0;11;6m");
    ASSERT_TRUE(NextEvent(p, "mouse col 11 row 6 left 0 right 0 wheel 0"));
  }
  e2e::SendText(p.S, "q");
  ASSERT_TRUE(e2e::WaitExit(p.S));
  EXPECT_EQ(p.S.ExitCode, 0);
  ExpectPutBack(p.S);
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalType,
                         testing::Values("xterm", "xterm-256color", "tmux-256color", "screen",
                                         "linux"),
                         [](const testing::TestParamInfo<const char*>& param) {
                           std::string name = param.param;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

}  // namespace
