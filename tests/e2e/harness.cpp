/*
 * Runs a program on a pseudo-terminal, with libvterm as the terminal, so that tests can press keys
 * and read the screen as a user would. Start forks the program and sets up the emulator in a
 * Session, which the other functions share. Pump carries program output into the emulator and
 * notes the program's exit, so the screen and the exit state move on only while a wait function
 * runs. Keys and mouse events go the other way: libvterm encodes them and OnOutput writes the
 * bytes to the terminal. Rows and columns count from 1 here and from 0 in libvterm.
 */
#include "tests/e2e/harness.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vterm.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "tests/support/utf8.h"

extern char** environ;

namespace e2e {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kDrainAfterExitMs = 2000;

int MsSince(Clock::time_point start) {
  return static_cast<int>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count());
}

// Writes everything, waiting a little while the terminal's buffer is full.
void WriteAll(int fd, const char* bytes, std::size_t length) {
  // The time limit keeps a program that has stopped reading its input from hanging the test; what
  // is unwritten after two seconds is dropped.
  const Clock::time_point start = Clock::now();
  while (length > 0 && MsSince(start) < 2000) {
    const ssize_t n = write(fd, bytes, length);
    if (n > 0) {
      bytes += n;
      length -= static_cast<std::size_t>(n);
      continue;
    }
    if (n < 0 && errno != EAGAIN && errno != EINTR) return;
    pollfd p{fd, POLLOUT, 0};
    poll(&p, 1, 10);
  }
}

// libvterm calls this for encoded keys and mouse events, and for its answers to the program's
// queries while Pump feeds it output.
void OnOutput(const char* bytes, std::size_t length, void* user) {
  auto* s = static_cast<Session*>(user);
  if (s->MasterOpen) WriteAll(s->Master, bytes, length);
}

int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
  auto* s = static_cast<Session*>(user);
  switch (prop) {
    case VTERM_PROP_ALTSCREEN:
      s->AltScreen = value->boolean != 0;
      break;
    case VTERM_PROP_MOUSE:
      s->MouseMode = value->number;
      break;
    case VTERM_PROP_CURSORVISIBLE:
      s->Cursor.Visible = value->boolean != 0;
      break;
    case VTERM_PROP_CURSORSHAPE:
      s->Cursor.Shape = value->number;
      break;
    case VTERM_PROP_CURSORBLINK:
      s->Cursor.Blink = value->boolean != 0;
      break;
    default:
      break;
  }
  return 1;
}

int OnBell(void* user) {
  ++static_cast<Session*>(user)->Bells;
  return 1;
}

// Entries match by prefix. "TERM=" takes in its equals sign and so spares TERMINFO, while "LC_"
// has none and covers the whole family of locale variables.
bool Unwanted(const std::string& entry) {
  static const char* const names[] = {
      "TERM=", "LINES=", "COLUMNS=", "NO_COLOR=", "LANG=", "LANGUAGE=", "LC_", "ESCDELAY="};
  for (const char* name : names) {
    if (entry.compare(0, std::strlen(name), name) == 0) return true;
  }
  return false;
}

// The caller's changes come last, so they can replace even TERM and LC_ALL. "LINES=30" drops any
// old LINES entry and adds the new one; a bare "TERM" only removes the variable.
std::vector<std::string> Environment(const Options& options) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    if (!Unwanted(*e)) env.emplace_back(*e);
  }
  env.push_back("TERM=" + options.Term);
  env.emplace_back("LC_ALL=C.UTF-8");
  for (const std::string& change : options.Env) {
    const std::size_t eq = change.find('=');
    const std::string name = change.substr(0, eq) + "=";
    for (auto it = env.begin(); it != env.end();) {
      it = it->compare(0, name.size(), name) == 0 ? env.erase(it) : it + 1;
    }
    if (eq != std::string::npos) env.push_back(change);
  }
  return env;
}

// The pointers lead into the strings themselves, so the vector must stay alive and unchanged until
// execve has used them. The closing null is what execve takes as the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> pointers;
  for (std::string& s : strings) pointers.push_back(s.data());
  pointers.push_back(nullptr);
  return pointers;
}

// Pump reads until EAGAIN, so a blocking descriptor would hang it. Close-on-exec keeps programs
// started later from inheriting this session's descriptors, which would hold the terminal open
// after HangUp.
void SetNonBlocking(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
}

// Collects the exit status without blocking. A death by signal is given as a shell shows it:
// SIGKILL, 9, becomes 137. Once Exited is set the pid may belong to another process, so Signal and
// the destructor check it first.
void Reap(Session& s) {
  if (s.Exited || s.Pid <= 0) return;
  int status = 0;
  if (waitpid(s.Pid, &status, WNOHANG) != s.Pid) return;
  s.Exited = true;
  s.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

bool RowOneBlank(const Session& s) {
  for (int column = 1; column <= Columns(s); ++column) {
    const Cell cell = CellAt(s, column, 1);
    const bool blackBack = cell.Back.Default || (cell.Back.Indexed && cell.Back.Index == 0);
    if (cell.Glyph != U' ' || !blackBack) return false;
  }
  return true;
}

void UpdateCursor(Session& s) {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(s.Vt), &pos);
  s.Cursor.Column = pos.col + 1;
  s.Cursor.Row = pos.row + 1;
}

// Reads what arrives within waitMs; true when the program sent anything.
bool Pump(Session& s, int waitMs) {
  pollfd fds[2];
  nfds_t count = 0;
  if (s.MasterOpen) fds[count++] = {s.Master, POLLIN, 0};
  if (s.ErrorPipe >= 0) fds[count++] = {s.ErrorPipe, POLLIN, 0};
  // With both streams gone, poll has nothing to wait for; sleeping instead keeps the wait loops
  // from spinning until the exit is seen.
  if (count == 0) {
    if (waitMs > 0) usleep(static_cast<useconds_t>(waitMs) * 1000u);
    Reap(s);
    return false;
  }
  bool got = false;
  if (poll(fds, count, waitMs) > 0) {
    char buffer[4096];
    for (nfds_t i = 0; i < count; ++i) {
      if (fds[i].revents == 0) continue;
      const bool master = fds[i].fd == s.Master;
      for (;;) {
        const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
        if (n > 0) {
          if (master) {
            s.Output.append(buffer, static_cast<std::size_t>(n));
            vterm_input_write(s.Vt, buffer, static_cast<std::size_t>(n));
            // Looks after each chunk read, so a drawing that a later chunk wipes out can still be
            // caught. The first text found is kept, and the destructor reports it as a test
            // failure.
            if (s.WatchRowOne && s.RowOneDrawn.empty() && Columns(s) >= 80 && Rows(s) >= 24 &&
                !RowOneBlank(s)) {
              s.RowOneDrawn = RowText(s, 1);
            }
            // Terminal output alone counts as activity; bytes on standard error are stored but do
            // not prolong WaitIdle or Flush.
            got = true;
          } else {
            s.Stderr.append(buffer, static_cast<std::size_t>(n));
          }
          continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EINTR)) break;
        // End of file, or EIO once the program's side of the terminal closed.
        if (master) {
          // Only the flag changes here; the descriptor itself stays open until HangUp or the
          // destructor closes it.
          s.MasterOpen = false;
        } else {
          close(s.ErrorPipe);
          s.ErrorPipe = -1;
        }
        break;
      }
    }
  }
  UpdateCursor(s);
  Reap(s);
  return got;
}

void Flush(Session& s) {
  while (Pump(s, 0)) {
  }
}

}  // namespace

// A program still running is killed and waited for, so a test that stops early leaves neither a
// process nor a zombie behind.
Session::~Session() {
  if (!RowOneDrawn.empty()) ADD_FAILURE() << "the first row was drawn on: \"" << RowOneDrawn << '"';
  if (Pid > 0 && !Exited) {
    kill(Pid, SIGKILL);
    waitpid(Pid, nullptr, 0);
  }
  if (Master >= 0) close(Master);
  if (ErrorPipe >= 0) close(ErrorPipe);
  if (Vt != nullptr) vterm_free(Vt);
}

// Arguments and environment are built before the fork, leaving the child little more than system
// calls. On failure s.Stderr holds the reason; a program that cannot be executed shows up later,
// as exit code 127.
bool Start(Session& s, const Options& options) {
  std::vector<std::string> env = Environment(options);
  std::vector<std::string> args;
  args.push_back(options.Program);
  args.insert(args.end(), options.Args.begin(), options.Args.end());
  std::vector<char*> envp = Pointers(env);
  std::vector<char*> argv = Pointers(args);

  int errorPipe[2];
  if (pipe2(errorPipe, O_CLOEXEC) != 0) {
    s.Stderr = "harness: no pipe";
    return false;
  }
  winsize size{};
  size.ws_row = static_cast<unsigned short>(options.Rows);
  size.ws_col = static_cast<unsigned short>(options.Columns);
  const pid_t pid = forkpty(&s.Master, nullptr, nullptr, &size);
  if (pid < 0) {
    close(errorPipe[0]);
    close(errorPipe[1]);
    s.Stderr = "harness: no pseudo-terminal";
    return false;
  }
  if (pid == 0) {
    // Standard error gets its own pipe, so messages do not mix with the screen. The copy made by
    // dup2 lacks close-on-exec and survives execve, while the original pipe ends close there.
    dup2(errorPipe[1], STDERR_FILENO);
    if (!options.StdinTerminal) dup2(open("/dev/null", O_RDONLY), STDIN_FILENO);
    if (!options.StdoutTerminal) dup2(open("/dev/null", O_WRONLY), STDOUT_FILENO);
    if (!options.WorkDir.empty() && chdir(options.WorkDir.c_str()) != 0) _exit(127);
    // Comes after the redirections, which would otherwise open these numbers again.
    for (const int fd : options.Closed) close(fd);
    if (options.IgnoreHangup) signal(SIGHUP, SIG_IGN);
    execve(argv[0], argv.data(), envp.data());
    const char failed[] = "harness: cannot run the program\n";
    (void)!write(STDERR_FILENO, failed, sizeof failed - 1);
    _exit(127);
  }
  // While the parent held a write end, the pipe would never report end of file and Pump could not
  // see standard error close.
  close(errorPipe[1]);
  s.Pid = pid;
  s.ErrorPipe = errorPipe[0];
  s.MasterOpen = true;
  s.WatchRowOne = options.WatchRowOne;
  SetNonBlocking(s.Master);
  SetNonBlocking(s.ErrorPipe);

  s.Vt = vterm_new(options.Rows, options.Columns);
  vterm_set_utf8(s.Vt, 1);
  // libvterm keeps this address, as it does for the screen callbacks below, so the Session must
  // not move while its emulator exists.
  vterm_output_set_callback(s.Vt, OnOutput, &s);
  s.Screen = vterm_obtain_screen(s.Vt);
  vterm_screen_enable_altscreen(s.Screen, 1);
  // Static because libvterm stores the pointer to the table, not a copy.
  static VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks c{};
    c.settermprop = OnTermProp;
    c.bell = OnBell;
    return c;
  }();
  vterm_screen_set_callbacks(s.Screen, &callbacks, &s);
  vterm_screen_reset(s.Screen, 1);
  return true;
}

void SendBytes(Session& s, std::string_view bytes) {
  if (s.MasterOpen) WriteAll(s.Master, bytes.data(), bytes.size());
}

void SendText(Session& s, std::string_view text) { SendBytes(s, text); }

// Going through libvterm gives the key the byte sequence that fits the modes the program has set,
// such as application cursor keys.
void SendKey(Session& s, VTermKey key, VTermModifier modifiers) {
  vterm_keyboard_key(s.Vt, key, modifiers);
}

void SendChar(Session& s, char32_t ch, VTermModifier modifiers) {
  vterm_keyboard_unichar(s.Vt, static_cast<uint32_t>(ch), modifiers);
}

void MouseMove(Session& s, int column, int row) {
  vterm_mouse_move(s.Vt, row - 1, column - 1, VTERM_MOD_NONE);
}

// The click lands where the last MouseMove left the pointer, and libvterm reports it only if the
// program has turned mouse reporting on.
void MouseButton(Session& s, int button, bool pressed) {
  vterm_mouse_button(s.Vt, button, pressed, VTERM_MOD_NONE);
}

// Changes the emulator's screen without the program knowing, so the two differ until the program
// redraws.
void Spoil(Session& s, std::string_view bytes) {
  vterm_input_write(s.Vt, bytes.data(), bytes.size());
}

// The emulator is resized first, so what the program draws in answer to SIGWINCH meets the new
// size.
void Resize(Session& s, int columns, int rows) {
  winsize size{};
  size.ws_row = static_cast<unsigned short>(rows);
  size.ws_col = static_cast<unsigned short>(columns);
  vterm_set_size(s.Vt, rows, columns);
  if (s.MasterOpen) ioctl(s.Master, TIOCSWINSZ, &size);
}

void Signal(Session& s, int signal) {
  if (s.Pid > 0 && !s.Exited) kill(s.Pid, signal);
}

// Closing the master side hangs up the terminal, and the kernel sends the program SIGHUP. The -1
// keeps the destructor from closing the number again.
void HangUp(Session& s) {
  if (!s.MasterOpen) return;
  close(s.Master);
  s.Master = -1;
  s.MasterOpen = false;
}

// The condition is tested before the clock, so one that already holds succeeds even with a timeout
// of zero.
bool WaitUntil(Session& s, const std::function<bool()>& done, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  Flush(s);
  while (!done()) {
    if (MsSince(start) >= timeoutMs) return false;
    Pump(s, 20);
  }
  return true;
}

bool WaitForText(Session& s, std::string_view utf8, int timeoutMs) {
  return WaitUntil(
      s, [&] { return ScreenHas(s, utf8); }, timeoutMs);
}

bool WaitForTextAt(Session& s, int column, int row, std::string_view utf8, int timeoutMs) {
  return WaitUntil(
      s,
      [&] {
        // Columns and bytes differ once a row holds non-ASCII text. In "é b" column 3 starts at
        // byte 3, as the first letter takes two bytes; the inner loop skips continuation bytes.
        const std::string text = RowText(s, row);
        std::size_t at = 0;  // the byte offset of the column in the row's UTF-8
        for (int c = 1; c < column && at < text.size(); ++c) {
          do {
            ++at;
          } while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
        }
        return text.compare(at, utf8.size(), utf8) == 0;
      },
      timeoutMs);
}

bool WaitIdle(Session& s, int quietMs, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  Clock::time_point last = Clock::now();
  while (MsSince(last) < quietMs) {
    if (MsSince(start) >= timeoutMs) return false;
    if (Pump(s, 10)) last = Clock::now();
  }
  return true;
}

// False means the program was still running at the timeout. The drain afterwards has its own
// limit, since a child of the program may hold the streams open, and running into it still gives
// true.
bool WaitExit(Session& s, int timeoutMs) {
  const Clock::time_point start = Clock::now();
  while (!s.Exited) {
    if (MsSince(start) >= timeoutMs) return false;
    Pump(s, 20);
  }
  // What the program sent before it ended may still be on its way: read
  // until its side of the terminal and its standard error are closed.
  const Clock::time_point ended = Clock::now();
  while ((s.MasterOpen || s.ErrorPipe >= 0) && MsSince(ended) < kDrainAfterExitMs) Pump(s, 20);
  return true;
}

Cell CellAt(const Session& s, int column, int row) {
  VTermScreenCell cell{};
  vterm_screen_get_cell(s.Screen, VTermPos{row - 1, column - 1}, &cell);
  Cell out;
  // A cell never written holds 0 and reads as a space, so rows keep one character for each column.
  out.Glyph = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  auto colour = [](const VTermColor& c, bool isDefault) {
    Colour result;
    result.Default = isDefault;
    if (VTERM_COLOR_IS_INDEXED(&c)) {
      result.Indexed = true;
      result.Index = c.indexed.idx;
    } else {
      result.Red = c.rgb.red;
      result.Green = c.rgb.green;
      result.Blue = c.rgb.blue;
    }
    return result;
  };
  out.Fore = colour(cell.fg, VTERM_COLOR_IS_DEFAULT_FG(&cell.fg));
  out.Back = colour(cell.bg, VTERM_COLOR_IS_DEFAULT_BG(&cell.bg));
  out.Bold = cell.attrs.bold != 0;
  out.Blink = cell.attrs.blink != 0;
  out.Reverse = cell.attrs.reverse != 0;
  out.Underline = cell.attrs.underline != 0;
  return out;
}

std::string RowText(const Session& s, int row) { return TextAt(s, 1, row, Columns(s)); }

std::string TextAt(const Session& s, int column, int row, int length) {
  std::string text;
  for (int c = column; c < column + length; ++c)
    testsupport::AppendUtf8(text, CellAt(s, c, row).Glyph);
  return text;
}

std::string ScreenText(const Session& s) {
  std::string text;
  for (int r = 1; r <= Rows(s); ++r) text += RowText(s, r) + "\n";
  return text;
}

// Rows are searched one at a time, so text that wraps onto the next row is not found.
bool ScreenHas(const Session& s, std::string_view utf8) {
  for (int r = 1; r <= Rows(s); ++r) {
    if (RowText(s, r).find(utf8) != std::string::npos) return true;
  }
  return false;
}

int Columns(const Session& s) {
  int rows = 0, columns = 0;
  vterm_get_size(s.Vt, &rows, &columns);
  return columns;
}

int Rows(const Session& s) {
  int rows = 0, columns = 0;
  vterm_get_size(s.Vt, &rows, &columns);
  return rows;
}

}  // namespace e2e
