/*
 * Ends the program after draining a stack of exit hooks or, while trapping is on, notes a run-time
 * error and returns to the caller. RunError fills the noted error, RunErrorTrapped tests it, and
 * TakeTrappedError clears it while trapping stays on. Stop signals have their own state: a blocked
 * set and a flag that tells whether it is held.
 */
#include "platform/runtime_error.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {
namespace {

// Built on first use, so a hook can be added even from another file's static initialiser.
std::vector<ExitHook>& Hooks() {
  static std::vector<ExitHook> hooks;
  return hooks;
}

bool trapping = false;
TrappedError trapped;

void WriteStderr(const std::string& text) {
  std::fflush(stdout);
  std::size_t done = 0;
  while (done < text.size()) {
    // write may take only part of the text, so the loop resumes at done; an error or a zero ends
    // it.
    const ssize_t n = write(STDERR_FILENO, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
}

}  // namespace

void AddExitHook(ExitHook hook) { Hooks().push_back(hook); }

void RemoveExitHook(ExitHook hook) {
  auto& hooks = Hooks();
  for (auto it = hooks.begin(); it != hooks.end(); ++it) {
    if (*it == hook) {
      hooks.erase(it);
      return;
    }
  }
}

void RunExitHooks() {
  auto& hooks = Hooks();
  while (!hooks.empty()) {
    ExitHook hook = hooks.back();
    // Taken off before the call, so a hook that itself ends the program is not run a second time.
    hooks.pop_back();
    hook();
  }
}

std::string FormatRunError(int code, std::uint32_t place) {
  char text[64];
  // Place 0x00123456 prints as 0012:3456.
  std::snprintf(text, sizeof text, "Runtime error %03d at %04X:%04X.\n", code % 1000,
                static_cast<unsigned>(place >> 16), static_cast<unsigned>(place & 0xFFFF));
  return text;
}

void RunError(int code, std::uint32_t place) {
  if (trapping) {
    if (trapped.Code == 0) trapped = {code, errno};
    return;
  }
  RunExitHooks();
  WriteStderr(FormatRunError(code, place));
  // Skips atexit handlers and static destructors, unlike Exit; WriteStderr has already flushed
  // stdout.
  std::_Exit(code & 0xFF);
}

void TrapRunErrors(bool on) {
  trapping = on;
  trapped = {};
}

bool RunErrorTrapped() { return trapping && trapped.Code != 0; }

TrappedError TakeTrappedError() { return std::exchange(trapped, TrappedError{}); }

namespace {
bool stopsHeld = false;

// The set of the stop signals, made once.
const sigset_t& StopSet() {
  static const sigset_t stops = [] {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kStopSignals) sigaddset(&set, s);
    return set;
  }();
  return stops;
}
}  // namespace

bool StopSignalsHeld() { return stopsHeld; }

void HoldStopSignals() {
  sigprocmask(SIG_BLOCK, &StopSet(), nullptr);
  stopsHeld = true;
}

void ReleaseStopSignals() {
  sigprocmask(SIG_UNBLOCK, &StopSet(), nullptr);
  stopsHeld = false;
}

void CtrlBreak() {
  RunExitHooks();
  WriteStderr("^C\n");
  std::_Exit(kExitCtrlBreak);
}

void Exit(int code) {
  RunExitHooks();
  std::fflush(nullptr);
  std::exit(code);
}

void CatchStopSignals(void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  for (int s : kStopSignals) sigaddset(&action.sa_mask, s);
  for (int s : kStopSignals) {
    struct sigaction old {};
    // A null new action only reads the current one; nohup, for instance, starts a program with
    // SIGHUP ignored.
    sigaction(s, nullptr, &old);
    if (old.sa_handler != SIG_IGN) sigaction(s, &action, nullptr);  // an ignored one stays so
  }
}

void StopBySignal(int signal) {
  RunExitHooks();
  _exit(kExitSignalBase + signal);
}

}  // namespace platform
