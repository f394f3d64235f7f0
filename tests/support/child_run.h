#pragma once
// Runs a piece of a test in a child process, for what must not touch the
// test itself: limits, a changed user, a run-time error that ends the
// process.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

// Runs body in a child and gives its exit code, or -1 when the child could
// not be started or was ended by a signal. Standard I/O is flushed first so
// that nothing buffered is written twice.
template <typename Body>
int InChild(Body body) {
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child < 0) return -1;
  if (child == 0) _exit(body());
  int status = 0;
  if (waitpid(child, &status, 0) != child || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace testsupport
