#pragma once
// The terminal back end: shows the cell screen on the terminal with ncursesw
// (raw mode, the alternate screen, only changed cells sent) and reads its
// keys and mouse. The terminal is put back on every way out: the exit hooks
// (normal end, run-time error, Ctrl-Break), a return from main, and SIGTERM,
// SIGHUP, SIGINT and SIGQUIT, which then run the exit hooks too and end the
// program with exit code 128 plus the signal's number.

namespace platform::terminal {

// Takes over the terminal and makes it the console's back end. Without a
// terminal (standard input or output not one, TERM unset or unknown to
// terminfo) it writes one line to standard error and returns false.
bool StartTerminal();

}  // namespace platform::terminal
