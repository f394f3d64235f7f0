#pragma once
// The end-to-end harness: runs a program in a pseudo-terminal of a given
// size under libvterm (an xterm-like terminal in memory), sends it keys and
// mouse reports as that terminal would, and reads back what the terminal
// shows: the glyph, colours and attributes of every cell, the cursor, the
// terminal's modes, the bytes the program sent, its standard error (kept
// apart from the terminal) and its exit code. libvterm answers the
// program's terminal queries itself.
//
// Every wait has a timeout, so no test hangs; a Session that goes out of
// scope kills its program if it still runs. Anything drawn on the first
// row fails the test (see Options::WatchRowOne).
//
//   e2e::Session s;
//   ASSERT_TRUE(e2e::Start(s, {.Program = path}));
//   ASSERT_TRUE(e2e::WaitForText(s, "ready")) << e2e::ScreenText(s);
//   e2e::SendKey(s, VTERM_KEY_DOWN);
//   e2e::SendText(s, "q");
//   ASSERT_TRUE(e2e::WaitExit(s));
//   EXPECT_EQ(s.ExitCode, 0);
#include <sys/types.h>
#include <vterm_keycodes.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct VTerm;
struct VTermScreen;

namespace e2e {

constexpr int kDefaultTimeoutMs = 10000;

struct Options {
  std::string Program{};            // path of the binary
  std::vector<std::string> Args{};  // its arguments
  int Columns = 80;
  int Rows = 25;
  std::string Term = "xterm-256color";
  // Applied after the defaults (the harness's own environment without
  // LINES, COLUMNS, NO_COLOR and the locale variables, then TERM and
  // LC_ALL=C.UTF-8): "NAME=value" sets, "NAME" alone unsets.
  std::vector<std::string> Env{};
  bool StdinTerminal = true;   // false: standard input is /dev/null
  bool StdoutTerminal = true;  // false: standard output is /dev/null
  std::vector<int> Closed{};   // of descriptors 0 to 2: closed when the program starts
  std::string WorkDir{};       // empty: the harness's current directory
  // Watches the terminal's first row, which neither program draws on: the
  // first time anything shows on it (a glyph, or a background other than
  // black) while the terminal has at least 80 x 24 cells, that row's text
  // is kept in Session::RowOneDrawn, and the Session's end reports it as a
  // test failure. Off for programs that draw there.
  bool WatchRowOne = true;
  bool IgnoreHangup = false;  // the program starts with SIGHUP ignored, as under nohup
};

// A colour as libvterm reports it.
struct Colour {
  bool Default = true;   // the terminal's default foreground or background
  bool Indexed = false;  // a palette colour, number in Index (0..255)
  int Index = -1;
  std::uint8_t Red = 0, Green = 0, Blue = 0;  // a direct colour otherwise
};

struct Cell {
  char32_t Glyph = U' ';  // an empty cell reads as a blank
  Colour Fore;
  Colour Back;
  bool Bold = false;
  bool Blink = false;
  bool Reverse = false;
  bool Underline = false;
};

// Cursor shapes as libvterm numbers them.
constexpr int kShapeBlock = 1;
constexpr int kShapeUnderline = 2;
constexpr int kShapeBar = 3;

struct CursorState {
  int Column = 1;  // 1-based
  int Row = 1;
  bool Visible = true;
  int Shape = kShapeBlock;
  bool Blink = true;
};

// The mouse reporting the program has turned on, as libvterm numbers it:
// 0 none, 1 clicks, 2 drags, 3 every movement.
constexpr int kMouseNone = 0;
constexpr int kMouseMove = 3;

struct Session {
  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Read freely; changed only by the functions below.
  pid_t Pid = -1;
  bool Exited = false;
  int ExitCode = -1;   // the exit status, or 128 + the signal that ended it
  std::string Output;  // every byte the program sent to the terminal
  std::string Stderr;  // everything it wrote to standard error
  bool AltScreen = false;
  int MouseMode = kMouseNone;
  int Bells = 0;
  CursorState Cursor;
  std::string RowOneDrawn;  // see Options::WatchRowOne

  // Internals.
  int Master = -1;
  int ErrorPipe = -1;
  bool MasterOpen = false;
  bool WatchRowOne = false;
  VTerm* Vt = nullptr;
  VTermScreen* Screen = nullptr;
};

// Starts the program; false (with the reason in Stderr) when it cannot.
bool Start(Session& session, const Options& options);

// Input, as the terminal sends it.
void SendBytes(Session& session, std::string_view bytes);
void SendText(Session& session, std::string_view text);  // each byte a key
void SendKey(Session& session, VTermKey key, VTermModifier modifiers = VTERM_MOD_NONE);
void SendChar(Session& session, char32_t ch, VTermModifier modifiers = VTERM_MOD_NONE);
// The mouse: a cell (1-based) and buttons 1 left, 2 middle, 3 right, 4 and
// 5 the wheel up and down. Nothing is sent unless the program has turned
// mouse reporting on; the report's form is the one it asked for.
void MouseMove(Session& session, int column, int row);
void MouseButton(Session& session, int button, bool pressed);

// Shows bytes on the terminal as if another program had written them there.
void Spoil(Session& session, std::string_view bytes);

// Resizes the terminal; the program gets SIGWINCH.
void Resize(Session& session, int width, int height);
// Sends a signal to the program.
void Signal(Session& session, int signal);
// Closes the terminal's side of the pseudo-terminal: the terminal goes away.
void HangUp(Session& session);

// Waiting: each returns false when the time ran out.
bool WaitUntil(Session& session, const std::function<bool()>& done,
               int timeoutMs = kDefaultTimeoutMs);
bool WaitForText(Session& session, std::string_view utf8, int timeoutMs = kDefaultTimeoutMs);
bool WaitForTextAt(Session& session, int column, int row, std::string_view utf8,
                   int timeoutMs = kDefaultTimeoutMs);
// Until the program has sent nothing for quietMs.
bool WaitIdle(Session& session, int quietMs = 150, int timeoutMs = kDefaultTimeoutMs);
// Until the program has ended and all it sent has been read.
bool WaitExit(Session& session, int timeoutMs = kDefaultTimeoutMs);

// Reading the terminal (1-based columns and rows).
Cell CellAt(const Session& session, int column, int row);
std::string RowText(const Session& session, int row);  // UTF-8, trailing blanks kept
// The glyphs of length cells from a column on, as UTF-8.
std::string TextAt(const Session& session, int column, int row, int length);
std::string ScreenText(const Session& session);  // every row, for messages
bool ScreenHas(const Session& session, std::string_view utf8);
int Columns(const Session& session);
int Rows(const Session& session);

// A terminfo string capability of a terminal type, empty when it has none;
// TermKnown tells whether terminfo describes the type at all.
std::string TerminfoString(const std::string& term, const char* capability);
bool TermKnown(const std::string& term);

}  // namespace e2e
