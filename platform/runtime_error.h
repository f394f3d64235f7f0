#pragma once
// The run-time error report and the program's ways out. Every way out runs
// the exit hooks first (newest first): the terminal puts itself back, a
// half-written file is removed, before anything is written to standard error.
#include <csignal>
#include <cstdint>
#include <string>

#include "platform/exit_codes.h"

namespace platform {

constexpr int kErrorReadShort = 100;
constexpr int kErrorWriteShort = 101;

using ExitHook = void (*)();

void AddExitHook(ExitHook hook);
void RemoveExitHook(ExitHook hook);

// Runs the exit hooks once; later calls do nothing until a hook is added.
void RunExitHooks();

// "Runtime error 100 at 0000:0000." and a line end.
std::string FormatRunError(int code, std::uint32_t place);

// Writes the report to standard error and ends with the error number.
// While run-time errors are trapped it only notes the first one (with the
// host's errno of that moment) and returns: the caller goes on as if the
// operation had failed, every later file operation does nothing, and the
// code that owns the work tests TrappedRunError() before anything it cannot
// undo, gives the work up and takes the error.
void RunError(int code, std::uint32_t place = 0);

// A run-time error noted while trapped.
struct TrappedError {
  int Code = 0;   // the run-time error number; 0: none
  int Errno = 0;  // the host's error when it was noted; 0 when none was set
};

// Turns trapping on or off; either way forgets a noted error.
void TrapRunErrors(bool on);
// True once a run-time error has been noted while trapped.
bool RunErrorTrapped();
// Gives the noted error and forgets it, so the next file starts afresh.
TrappedError TakeTrappedError();

// Holds the stop signals (they wait, they are not lost) until released;
// lets a caller finish what must follow an act before the program may stop.
void HoldStopSignals();
void ReleaseStopSignals();
// True between the two.
bool StopSignalsHeld();

// Ctrl-Break while waiting for a key: "^C" and a line end, exit code 255.
[[noreturn]] void CtrlBreak();

// The signals that stop a program from outside.
inline constexpr int kStopSignals[] = {SIGTERM, SIGHUP, SIGINT, SIGQUIT};

// Makes handler catch every stop signal, all of them held while it runs. A
// stop signal that was ignored when this is called stays ignored.
void CatchStopSignals(void (*handler)(int));

// The end of a stop signal's handler: runs the exit hooks and ends with 128
// plus the signal's number. Safe inside a signal handler.
[[noreturn]] void StopBySignal(int signal);

// Ends the program normally with the given code.
[[noreturn]] void Exit(int code);

}  // namespace platform
