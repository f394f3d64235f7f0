#pragma once
// Another program holding a directory's lock: a child process that takes
// a shared flock on the directory (as any user who can read it may, as
// `flock -s DIR sleep` does), as another user when asked, and holds it until
// let go or the holder is destroyed.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace testsupport {

// True when another program could take the directory's lock now.
inline bool LockFreeForOthers(const std::string& dir) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child == 0) {
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    _exit(fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : 1);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) &&
         WEXITSTATUS(status) == 0;
}

struct LockHolder {
  pid_t Child = -1;

  // True once the child holds the lock; uid -1: this user.
  bool Hold(const std::string& dir, uid_t uid = static_cast<uid_t>(-1)) {
    int ready[2];
    if (pipe(ready) != 0) return false;
    std::fflush(nullptr);
    Child = fork();
    if (Child == 0) {
      close(ready[0]);
      if (uid != static_cast<uid_t>(-1) && (setgid(uid) != 0 || setuid(uid) != 0)) _exit(1);
      const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
      if (fd < 0 || flock(fd, LOCK_SH) != 0) _exit(1);
      if (write(ready[1], "x", 1) != 1) _exit(1);
      for (;;) pause();
    }
    close(ready[1]);
    char byte = 0;
    const bool held = Child > 0 && read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    if (!held) LetGo();
    return held;
  }

  void LetGo() {
    if (Child <= 0) return;
    kill(Child, SIGKILL);
    waitpid(Child, nullptr, 0);
    Child = -1;
  }

  LockHolder() = default;
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  ~LockHolder() { LetGo(); }
};

}  // namespace testsupport
