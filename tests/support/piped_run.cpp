/*
 * Run starts a program in a forked child, feeds and drains its pipes in one poll loop, then reaps
 * it and fills in the outcome. Whatever allocates memory is done before the fork, so that
 * StartChild can keep to plain system calls. The loop goes on until both outputs have ended and
 * the input is closed, or the deadline passes. The child is reaped only after it, so its process
 * id stays valid for OnStdout and for the kill. A failed exec still makes Run return true, with
 * ExitCode 127.
 */
#include "tests/support/piped_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

namespace testsupport {
namespace {

struct Pipe {
  int Read = -1;
  int Write = -1;
};

bool MakePipe(Pipe& p) {
  int fds[2];
  // Close-on-exec keeps the spare pipe ends out of the program: a copy of in.Write left open there
  // would keep its own input from ever ending. dup2 does not pass the flag on, so descriptors 0 to
  // 2 survive the exec.
  if (pipe2(fds, O_CLOEXEC) != 0) return false;
  p.Read = fds[0];
  p.Write = fds[1];
  return true;
}

// Leaves -1 behind, so a second call does nothing and poll skips the entry.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// In the child: the pipes as standard input, output and error, then the
// program. Only async-signal-safe calls.
[[noreturn]] void StartChild(const PipedRun& run, const Pipe& in, const Pipe& out, const Pipe& err,
                             std::vector<char*>& argv) {
  setsid();
  dup2(in.Read, 0);
  if (!run.OutputFile.empty()) {
    const int fd = open(run.OutputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0) _exit(126);
    dup2(fd, 1);
  } else {
    dup2(out.Write, 1);
  }
  dup2(err.Write, 2);
  if (!run.WorkDir.empty() && chdir(run.WorkDir.c_str()) != 0) _exit(126);
  // Comes after the dup2 calls, which would open these descriptors again.
  for (const int fd : run.Closed) close(fd);
  signal(SIGPIPE, SIG_DFL);
  signal(SIGINT, SIG_DFL);  // as in a foreground job, whatever the test runner ignores
  execv(run.Program.c_str(), argv.data());
  _exit(127);
}

int ExitCodeOf(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  // An end by SIGKILL, signal 9, gives 137.
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

}  // namespace

bool Run(PipedRun& run) {
  // A program that closes its input early must not end the test.
  signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> words{run.Program};
  words.insert(words.end(), run.Args.begin(), run.Args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of words, which must not grow or change from here on.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);

  Pipe in, out, err;
  if (!MakePipe(in) || !MakePipe(out) || !MakePipe(err)) {
    run.Stderr = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  const pid_t pid = fork();
  if (pid == 0) StartChild(run, in, out, err, argv);
  // The child's ends must be closed here too: while the parent held out.Write itself, out.Read
  // would never reach its end.
  CloseFd(in.Read);
  CloseFd(out.Write);
  CloseFd(err.Write);
  if (pid < 0) {
    CloseFd(in.Write);
    CloseFd(out.Read);
    CloseFd(err.Read);
    run.Stderr = std::string("fork: ") + std::strerror(errno);
    return false;
  }

  // Feed the input and read both outputs together, so that neither pipe
  // can fill while the other is waited on.
  std::size_t fed = 0;
  if (run.Input.empty()) CloseFd(in.Write);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(run.TimeoutMs);
  bool timedOut = false;
  while (out.Read >= 0 || err.Read >= 0 || in.Write >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd fds[3] = {{out.Read, POLLIN, 0}, {err.Read, POLLIN, 0}, {in.Write, POLLOUT, 0}};
    if (poll(fds, 3, int(left.count())) < 0 && errno != EINTR) break;
    std::string* sinks[2] = {&run.Stdout, &run.Stderr};
    int* sources[2] = {&out.Read, &err.Read};
    for (int i = 0; i < 2; ++i) {
      // A hang-up can arrive without POLLIN, so any event leads to a read; its 0 then closes the
      // pipe.
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(fds[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        sinks[i]->append(buffer, std::size_t(n));
        if (i == 0 && run.OnStdout) run.OnStdout(pid, run.Stdout);
      } else if (n == 0 || errno != EINTR) {
        CloseFd(*sources[i]);
      }
    }
    if (fds[2].fd >= 0 && fds[2].revents != 0) {
      const ssize_t n = write(in.Write, run.Input.data() + fed, run.Input.size() - fed);
      if (n > 0) fed += std::size_t(n);
      if (n < 0 && errno != EINTR) CloseFd(in.Write);
      if (fed == run.Input.size()) CloseFd(in.Write);
    }
  }
  CloseFd(in.Write);
  CloseFd(out.Read);
  CloseFd(err.Read);
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  run.ExitCode = ExitCodeOf(status);
  run.EndSignal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  if (timedOut) run.Stderr += "\n(killed: no end within the timeout)";
  return !timedOut;
}

}  // namespace testsupport
