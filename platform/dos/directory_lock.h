#pragma once
// An exclusive lock on a directory (flock), for programs that rotate names
// in it. It is taken without blocking: a lock another program holds is
// tried again for a bounded time, so no holder can make a run wait without
// end.
#include <cstdint>
#include <functional>

#include "platform/dos/files.h"

namespace platform::dos {

// How long a held lock is waited for: 10 seconds, or the seconds the
// environment variable HHG_LOCK_WAIT gives (0 to 3600, fractions allowed).
constexpr int kLockWaitMs = 10000;
int LockWaitMs();

// What a wait for a held lock tells and how it waits. Waiting is told true
// once, when the lock is found held, and false when that wait ends; Pause
// waits about ms between two tries and gives false when the wait is to be
// given up (the user said so); Now is the clock the bound is measured on.
// Left empty: nothing told, a plain sleep, the monotonic clock. A bound
// below 0 is LockWaitMs().
struct LockWait {
  int BoundMs = -1;
  std::function<void(bool waiting)> Waiting;
  std::function<bool(int ms)> Pause;
  std::function<std::uint64_t()> Now;
};

enum class LockResult : std::uint8_t {
  Taken,     // the lock is held in lock
  TimedOut,  // another program held it for the whole bound
  GivenUp,   // the wait was given up
  Failed,    // the directory cannot be read (errno tells): there is no lock
};

// The lock of the directory open as directory, taken on an open of its own
// (lock) and held until that is closed.
LockResult LockDirectory(OwnedFd& lock, int directory, const LockWait& wait = {});

// Lets the lock go and keeps its open, for LockAgain.
void Unlock(const OwnedFd& lock);
// Takes a lock that Unlock let go again, waiting as LockDirectory does;
// lock is closed when the result is not Taken.
LockResult LockAgain(OwnedFd& lock, const LockWait& wait = {});

}  // namespace platform::dos
