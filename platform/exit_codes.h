#pragma once
// Every exit code the programs end with. A run-time error ends with its
// error number instead (see runtime_error.h).
namespace platform {

constexpr int kExitDone = 0;          // the work is done: every file converted (or would be)
constexpr int kExitRefused = 1;       // a file refused or not opened; a failed write
constexpr int kExitNoTerminal = 1;    // the full-screen program found no usable terminal
constexpr int kExitUsage = 2;         // the command line is wrong
constexpr int kExitSignalBase = 128;  // a stop signal: this plus the signal's number
constexpr int kExitCtrlBreak = 255;   // Ctrl-Break while waiting for a key

}  // namespace platform
