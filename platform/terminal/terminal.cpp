#include "platform/terminal/terminal.h"

#define NCURSES_WIDECHAR 1
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console.h"
#include "platform/runtime_error.h"
#include "platform/terminal/cell_sender.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/cursor_shape.h"
#include "platform/terminal/esc_delay.h"
#include "platform/terminal/glyphs.h"
#include "platform/terminal/input_decoder.h"
#include "platform/terminal/terminal_type.h"
#include "platform/terminal/word_wrap.h"

namespace platform::terminal {
namespace {

// Buttons, every movement, SGR coordinates; off again in reverse order.
constexpr char kMouseOn[] = "\x1b[?1000h\x1b[?1003h\x1b[?1006h";
constexpr char kMouseOff[] = "\x1b[?1006l\x1b[?1003l\x1b[?1000l";
// The Linux console's bell pitch and length back to their defaults.
constexpr char kLinuxBellDefaults[] = "\x1b[10]\x1b[11]";
// A terminal one row short shows the screen without its first row, which
// neither program draws on.
constexpr int kFewestRows = console::kScreenRows - 1;
constexpr int kCtrlL = 12;  // draws the whole screen again; no key for the program
// The longest one wait for input lasts: a resize signalled just before
// ncurses starts a wait is seen when the wait ends, not with the next key.
constexpr int kLongestWaitMs = 100;
constexpr int kDrainQuietMs = 20;
constexpr int kDrainMaxReads = 512;

// What a signal handler writes to put the terminal back, prepared while it
// is still safe to build strings.
char restoreBytes[512];
std::size_t restoreLength = 0;
struct termios savedModes;
volatile sig_atomic_t active = 0;

// Writes straight to the terminal, past ncurses; safe in a signal handler.
void WriteRaw(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// A terminfo string capability, empty when the terminal has none.
std::string Capability(const char* name) {
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return s;
}

// What puts the terminal's own cursor shape back: its reset capability, or
// the shape-setting one with style 0.
std::string CursorStyleReset(const std::string& styleFormat) {
  const std::string reset = Capability("Se");
  return reset.empty() ? std::string(tiparm(styleFormat.c_str(), 0)) : reset;
}

void SleepMs(int ms) {
  if (ms <= 0) return;
  timespec rest{ms / 1000, static_cast<long>(ms % 1000) * 1000000L};
  while (nanosleep(&rest, &rest) != 0 && errno == EINTR) {
  }
}

struct Terminal final : console::Backend {
  Display TheDisplay = Display::Mono;
  bool Utf8 = false;
  bool Mouse = false;
  bool LinuxConsole = false;
  std::string CursorStyleFormat;  // empty when the cursor's shape is fixed
  int ShownStyle = 0;             // 0 until a shape has been sent
  int ShownVisibility = -1;
  TermStrings Strings;
  Glyphing TheGlyphing;
  Shown OnTerminal;             // what the cells sent have left on the terminal
  std::vector<TermCell> Cells;  // the screen's cells as the terminal shows them, kept for reuse
  bool CellsSent = false;       // cells sent since ncurses last drew
  bool Cleared = false;         // ncurses has cleared the screen, nothing drawn since
  bool Spoilt = false;          // a resize or Ctrl-L: present before the next event
  const console::Screen* Last = nullptr;
  DecoderState Decoder;

  void Present(const console::Screen& screen) override;
  bool NextEvent(console::InputEvent& event, int timeoutMs) override;
  std::uint64_t NowMs() override;
  void Tone(int hz, int ms) override;
  bool HasMouse() override { return Mouse; }
  bool Monochrome() override { return TheDisplay == Display::Mono; }

  void SetVisibility(bool visible);
  void ShowNotice();
  void HandOver();
};

Terminal terminal;

// Before ncurses writes anything itself: attributes and colours back to
// normal, as ncurses takes them to be, and the cursor at the start of the
// bottom line, where ncurses is told it is (its moves are relative to where
// it believes the cursor; mvcur writes through stdio).
void Terminal::HandOver() {
  std::string bytes;
  SendNormal(Strings, OnTerminal, bytes);
  WriteRaw(bytes);
  mvcur(-1, -1, LINES - 1, 0);
  std::fflush(stdout);
  OnTerminal.Row = LINES - 1;
  OnTerminal.Column = 0;
}

void Terminal::SetVisibility(bool visible) {
  if (ShownVisibility == static_cast<int>(visible)) return;
  curs_set(visible ? 1 : 0);
  ShownVisibility = visible ? 1 : 0;
}

bool TooSmall() { return LINES < kFewestRows || COLS < console::kColumns; }

// The screen rows above the terminal's first row: 1 on a terminal of 24 rows.
int HiddenRows() { return LINES < console::kScreenRows ? console::kScreenRows - LINES : 0; }

void Terminal::ShowNotice() {
  char notice[96];
  std::snprintf(notice, sizeof notice,
                "needs a terminal of at least %d x %d (this one is %d x %d); Ctrl-C quits",
                console::kColumns, kFewestRows, COLS, LINES);
  if (CellsSent) {
    HandOver();
    clearok(curscr, TRUE);  // ncurses does not know what the cells left
    CellsSent = false;
  }
  OnTerminal.Known = false;  // the screen comes back whole once there is room
  Cleared = false;
  werase(stdscr);
  // Wrapped to the terminal's width, so that the whole notice shows.
  const std::vector<std::string> lines = WrapWords(notice, COLS);
  for (int row = 0; row < LINES && row < static_cast<int>(lines.size()); ++row) {
    mvwaddnstr(stdscr, row, 0, lines[static_cast<std::size_t>(row)].c_str(), COLS);
  }
  SetVisibility(false);
  wrefresh(stdscr);
}

// The cells go out in one write past ncurses, which only ever clears the
// screen and draws the notice: stdscr stays blank or as the notice left it,
// and untouched, so that no wgetch refreshes it over the cells.
void Terminal::Present(const console::Screen& screen) {
  Last = &screen;
  if (TooSmall()) {
    ShowNotice();
    return;
  }
  const console::Cursor& cursor = screen.TheCursor;
  if (!cursor.Visible) SetVisibility(false);
  if (!OnTerminal.Known) {
    // ncurses clears, as it always has: where the terminal cannot clear in
    // colour, with blanks in its normal colours.
    if (!Cleared) {
      if (CellsSent) HandOver();
      werase(stdscr);
      clearok(curscr, TRUE);
      wrefresh(stdscr);
      if (TooSmall()) {  // a resize that the refresh has taken in
        ShowNotice();
        return;
      }
    }
    TakeCleared(Strings, OnTerminal, LINES, COLS, console::kScreenRows - HiddenRows());
  }
  Cleared = false;
  const int hidden = HiddenRows();
  Cells.clear();
  for (int i = hidden * console::kColumns; i < console::kScreenRows * console::kColumns; ++i) {
    Cells.push_back(TermCellOf(screen.Cells[i], TheGlyphing));
  }
  // The shape goes first, before the cells it is meant for.
  const int style = CursorStyle(cursor.TopLine, cursor.BottomLine);
  std::string bytes;
  if (!CursorStyleFormat.empty() && style != ShownStyle) {
    bytes = tiparm(CursorStyleFormat.c_str(), style);
    ShownStyle = style;
  }
  // A hidden cursor stays where the cells left it.
  const int column = std::clamp(cursor.Column, 1, console::kColumns);
  const int line = std::clamp(cursor.Row, hidden + 1, console::kScreenRows) - hidden;
  SendCells(Strings, OnTerminal, Cells, LINES, COLS, cursor.Visible ? line - 1 : -1, column - 1,
            bytes);
  WriteRaw(bytes);
  CellsSent = true;
  if (cursor.Visible) SetVisibility(true);
}

extern "C" void OnSignal(int signal);
void UpdateRestoreBytes();

// True when the terminal has gone away, so that reads fail at once.
bool TerminalGone() {
  pollfd input{STDIN_FILENO, POLLIN, 0};
  return poll(&input, 1, 0) == 1 && (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
}

// One read of the terminal: a resize is noted (the screen is drawn again
// whole before the next event) and reads as nothing; a terminal that has
// gone away ends the program as its hang-up signal would.
int ReadTerminal(void* context, int waitMs) {
  auto* self = static_cast<Terminal*>(context);
  wtimeout(stdscr, waitMs);
  const int ch = wgetch(stdscr);
  if (ch == ERR && waitMs > 0 && TerminalGone()) OnSignal(SIGHUP);
  if (ch == ERR) return kNoInput;
  if (ch == KEY_RESIZE) {
    self->Cleared = false;
    // ncurses has resized stdscr and marked it changed: left so, the next
    // wgetch would refresh it over the cells.
    untouchwin(stdscr);
    self->OnTerminal.Known = false;
    self->Spoilt = true;
    UpdateRestoreBytes();  // the bottom line has moved
    return kNoInput;
  }
  return ch;
}

bool Terminal::NextEvent(console::InputEvent& event, int timeoutMs) {
  const std::uint64_t deadline =
      timeoutMs < 0 ? 0 : NowMs() + static_cast<std::uint64_t>(timeoutMs);
  const InputSource source{ReadTerminal, this};
  for (;;) {
    int waitMs = kLongestWaitMs;
    if (timeoutMs >= 0) {
      const std::uint64_t now = NowMs();
      waitMs = now >= deadline ? 0 : std::min(kLongestWaitMs, static_cast<int>(deadline - now));
    }
    const int first = ReadTerminal(this, waitMs);
    bool decoded = first != kNoInput && DecodeInput(first, source, Decoder, event);
    if (decoded && event.Kind == console::EventKind::Key && event.Code == kCtrlL) {
      OnTerminal.Known = false;
      Spoilt = true;
      decoded = false;
    }
    if (decoded && event.Kind == console::EventKind::Mouse) event.Mouse.Row += HiddenRows();
    // While only the notice shows, keys would act on a screen nobody sees;
    // all but Ctrl-C are dropped.
    if (decoded && TooSmall() &&
        !(event.Kind == console::EventKind::Key && event.Code == keys::CtrlC)) {
      decoded = false;
    }
    if (Spoilt && Last != nullptr) Present(*Last);
    Spoilt = false;
    if (decoded) return true;
    if (first == kNoInput && timeoutMs >= 0 && NowMs() >= deadline) return false;
  }
}

std::uint64_t Terminal::NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u +
         static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

void Terminal::Tone(int hz, int ms) {
  if (hz > 0 && ms > 0) {
    if (LinuxConsole) {
      char setup[48];
      const int pitch = hz > 32767 ? 32767 : hz;
      const int length = ms > 2000 ? 2000 : ms;
      std::snprintf(setup, sizeof setup, "\x1b[10;%d]\x1b[11;%d]", pitch, length);
      WriteRaw(setup);
    }
    beep();
  }
  SleepMs(ms);
}

// Reports already on their way when the mouse is turned off are read and
// dropped, so they do not reach the shell.
void DrainInput() {
  wtimeout(stdscr, kDrainQuietMs);
  for (int i = 0; i < kDrainMaxReads && wgetch(stdscr) != ERR; ++i) {
  }
  flushinp();
}

// Holds the signals off; returns the mask they had.
sigset_t BlockSignals() {
  sigset_t set;
  sigset_t old;
  sigemptyset(&set);
  for (int s : platform::kStopSignals) sigaddset(&set, s);
  sigprocmask(SIG_BLOCK, &set, &old);
  return old;
}

void PutBack() {
  if (!active) return;
  BlockSignals();
  active = 0;
  if (terminal.Mouse) {
    WriteRaw(kMouseOff);
    DrainInput();
  }
  if (terminal.ShownStyle != 0) WriteRaw(CursorStyleReset(terminal.CursorStyleFormat));
  if (terminal.LinuxConsole) WriteRaw(kLinuxBellDefaults);
  terminal.HandOver();
  curs_set(1);
  endwin();
}

extern "C" void OnSignal(int signal) {
  if (active) {
    active = 0;
    WriteRaw({restoreBytes, restoreLength});
    tcsetattr(STDIN_FILENO, TCSANOW, &savedModes);
  }
  platform::StopBySignal(signal);
}

// The bytes a signal handler sends, in the order of a normal put-back. The
// cursor goes to the start of the bottom line, as endwin puts it, so that on
// a terminal without an alternate screen what follows comes below the picture.
void PrepareRestoreBytes() {
  std::string bytes;
  if (terminal.Mouse) bytes += kMouseOff;
  if (!terminal.CursorStyleFormat.empty()) bytes += CursorStyleReset(terminal.CursorStyleFormat);
  if (terminal.LinuxConsole) bytes += kLinuxBellDefaults;
  bytes += Capability("sgr0");
  if (terminal.Strings.Colour) bytes += Capability("op");
  const char* bottomLine = tiparm(Capability("cup").c_str(), LINES - 1, 0);
  if (bottomLine != nullptr) bytes += bottomLine;
  bytes += Capability("cnorm");
  bytes += Capability("rmkx");
  bytes += Capability("rmcup");
  restoreLength = bytes.size() < sizeof restoreBytes ? bytes.size() : sizeof restoreBytes;
  std::memcpy(restoreBytes, bytes.data(), restoreLength);
}

// After a resize, with the signals held off while the bytes change.
void UpdateRestoreBytes() {
  const sigset_t old = BlockSignals();
  if (active) PrepareRestoreBytes();
  sigprocmask(SIG_SETMASK, &old, nullptr);
}

// Ctrl-Home and its kin have codes that ncurses assigns at run time: they
// are found by their terminfo names. A common key sequence that terminfo
// binds to a key this system does not know (vt220's Find and Select are
// ESC [ 1 ~ and ESC [ 4 ~) is the key the sequence stands for elsewhere;
// the sequences terminfo lacks reach the decoder as bytes.
void SetUpKeys(DecoderState& decoder) {
  define_key(nullptr, KEY_MOUSE);  // mouse reports are decoded here
  struct Named {
    const char* Cap;
    keys::Key Code;
  };
  static constexpr Named named[] = {{"kHOM5", keys::CtrlHome},
                                    {"kEND5", keys::CtrlEnd},
                                    {"kLFT5", keys::CtrlLeft},
                                    {"kRIT5", keys::CtrlRight}};
  for (const Named& n : named) {
    const std::string own = Capability(n.Cap);
    const int code = own.empty() ? 0 : key_defined(own.c_str());
    if (code > 0) AddRuntimeKey(decoder, code, n.Code);
  }
  for (const KeySequence& k : KeySequences()) {
    const std::string sequence = std::string("\x1b") + k.Bytes;
    const int code = key_defined(sequence.c_str());
    if (code > 0 && KeyOfCursesCode(code, decoder) == 0) AddRuntimeKey(decoder, code, k.Code);
  }
}

// ncurses' colours serve the notice only: the terminal's own colours on 16
// colours, light grey on black on 8, as for the cells.
void SetUpColours(Terminal& t) {
  t.TheDisplay = ChooseDisplay(tigetnum("colors"), tigetnum("pairs"), std::getenv("NO_COLOR"));
  if (t.TheDisplay == Display::Mono) return;
  start_color();
  if (t.TheDisplay == Display::Colour16) use_default_colors();
}

// What the cells are sent with: the terminal's strings and its
// line-drawing map.
void SetUpCells(Terminal& t) {
  t.Strings = LoadTermStrings();
  t.Strings.Colour = t.TheDisplay != Display::Mono;
  if (t.TheDisplay == Display::Colour8) {
    const CellLook normal = LookOf(0x07, Display::Colour8);
    t.Strings.NormalFore = normal.Fore;
    t.Strings.NormalBack = normal.Back;
  }
  t.TheGlyphing.TheDisplay = t.TheDisplay;
  t.TheGlyphing.Utf8 = t.Utf8;
  const std::string acsc = Capability("acsc");
  SetLineDrawing(t.TheGlyphing, acsc.c_str());
}

// A resize between newterm's look at the size and the setting up of its
// resize handling is never reported: the size is read once more.
void CatchUpWithTheSize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row != LINES || size.ws_col != COLS) resize_term(size.ws_row, size.ws_col);
}

// One line to standard error; the terminal type is shown printable only.
void Complain(const char* what, const char* term = nullptr) {
  std::string line = program_invocation_short_name;
  line += ": ";
  line += what;
  if (term != nullptr) {
    line += " \"";
    for (const char* p = term; *p != '\0' && line.size() < 200; ++p) {
      const unsigned char c = static_cast<unsigned char>(*p);
      line += (c < 0x20 || c >= 0x7F) ? '?' : static_cast<char>(c);
    }
    line += '"';
  }
  line += '\n';
  std::fflush(stderr);
  std::fputs(line.c_str(), stderr);
  std::fflush(stderr);
}

}  // namespace

bool StartTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    Complain("needs a terminal: standard input and output must be a terminal");
    return false;
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || term[0] == '\0') {
    Complain("needs a terminal: TERM is not set");
    return false;
  }
  std::setlocale(LC_CTYPE, "");
  tcgetattr(STDIN_FILENO, &savedModes);
  platform::CatchStopSignals(OnSignal);
  // Asked first: a failed newterm keeps memory of its own.
  SCREEN* screen = TerminalTypeKnown(term) ? newterm(nullptr, stdout, stdin) : nullptr;
  if (screen == nullptr) {
    Complain("needs a terminal: unknown terminal type", term);
    return false;
  }
  set_term(screen);
  if (Capability("cup").empty()) {
    endwin();
    Complain("needs a terminal that can move its cursor: terminal type", term);
    return false;
  }
  raw();
  noecho();
  nonl();
  intrflush(stdscr, FALSE);
  keypad(stdscr, TRUE);  // no meta(): its smm would change how the terminal sends Alt
  set_escdelay(EscDelayMs(std::getenv("ESCDELAY")));

  terminal.Utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  terminal.Decoder.Utf8 = terminal.Utf8;
  terminal.LinuxConsole = std::strncmp(term, "linux", 5) == 0;
  terminal.Mouse = !terminal.LinuxConsole && !Capability("kmous").empty();
  terminal.CursorStyleFormat = Capability("Ss");
  SetUpColours(terminal);
  SetUpCells(terminal);
  SetUpKeys(terminal.Decoder);
  CatchUpWithTheSize();
  PrepareRestoreBytes();

  wrefresh(stdscr);  // enters the alternate screen and clears it
  terminal.Cleared = true;
  if (terminal.Mouse) WriteRaw(kMouseOn);
  active = 1;
  platform::AddExitHook(PutBack);
  std::atexit(PutBack);
  console::Use(&terminal);
  return true;
}

}  // namespace platform::terminal
