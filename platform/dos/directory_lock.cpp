/*
 * Takes an exclusive flock on a directory through a descriptor opened just for it. LockDirectory
 * opens that descriptor and hands over to LockAgain, which tries once and, only when the lock is
 * held elsewhere, polls until the bound passes or the pause says to stop. Unlock drops the lock
 * but leaves the descriptor open, so LockAgain can follow it.
 */
#include "platform/dos/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <time.h>

#include <cerrno>
#include <cstdlib>

namespace platform::dos {
namespace {

constexpr int kTryEveryMs = 50;
constexpr double kLongestWaitSeconds = 3600;

std::uint64_t MonotonicMs() {
  struct timespec now {};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000 +
         static_cast<std::uint64_t>(now.tv_nsec / 1000000);
}

bool Sleep(int ms) {
  struct timespec pause {
    ms / 1000, static_cast<long>(ms % 1000) * 1000000
  };
  // nanosleep writes the time still left back into pause, so a signal resumes the sleep instead of
  // restarting it.
  while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
  }
  return true;
}

// One try without blocking: 0 taken, 1 held by another, -1 failed.
int TryLock(int fd) {
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) return 0;
    if (errno == EWOULDBLOCK) return 1;
    if (errno != EINTR) return -1;
  }
}

}  // namespace

int LockWaitMs() {
  const char* text = std::getenv("HHG_LOCK_WAIT");
  if (text == nullptr || *text == '\0') return kLockWaitMs;
  char* end = nullptr;
  const double seconds = std::strtod(text, &end);
  // Written as a negation so that NaN is refused too. The range check comes before the cast: "2.5"
  // gives 2500, and the largest value, 3600, gives 3600000, which fits an int.
  if (*end != '\0' || !(seconds >= 0) || seconds > kLongestWaitSeconds) return kLockWaitMs;
  return static_cast<int>(seconds * 1000);
}

LockResult LockDirectory(OwnedFd& lock, int directory, const LockWait& wait) {
  // Never on the directory's own descriptor: a lock shared with the
  // binding's descriptors (or copies of them held elsewhere) would outlive
  // the conversion that took it.
  lock.Reset(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (lock.Value < 0) return LockResult::Failed;
  return LockAgain(lock, wait);
}

void Unlock(const OwnedFd& lock) {
  if (lock.Value >= 0) flock(lock.Value, LOCK_UN);
}

LockResult LockAgain(OwnedFd& lock, const LockWait& wait) {
  if (lock.Value < 0) return LockResult::Failed;
  int tried = TryLock(lock.Value);
  if (tried == 0) return LockResult::Taken;
  LockResult result = LockResult::Failed;
  if (tried > 0) {
    const auto now = [&] { return wait.Now ? wait.Now() : MonotonicMs(); };
    const int bound = wait.BoundMs < 0 ? LockWaitMs() : wait.BoundMs;
    const std::uint64_t until = now() + static_cast<std::uint64_t>(bound);
    if (wait.Waiting) wait.Waiting(true);
    result = LockResult::TimedOut;
    // With a bound of 0 the loop body normally never runs, so the first try decides and a held
    // lock is TimedOut.
    while (tried > 0 && now() < until) {
      if (!(wait.Pause ? wait.Pause(kTryEveryMs) : Sleep(kTryEveryMs))) {
        result = LockResult::GivenUp;
        break;
      }
      tried = TryLock(lock.Value);
    }
    if (tried == 0) result = LockResult::Taken;
    if (tried < 0) result = LockResult::Failed;
    if (wait.Waiting) wait.Waiting(false);
  }
  if (result != LockResult::Taken) {
    // Closing the descriptor may change errno, which callers read after Failed.
    const int saved = errno;
    lock.Reset();
    errno = saved;
  }
  return result;
}

}  // namespace platform::dos
