#pragma once
// Runs a program with no terminal, as a script or cron would: standard
// input, output and error are pipes, and the program is in a session of its
// own, without a controlling terminal.
#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

namespace testsupport {

struct PipedRun {
  std::string Program;              // path of the binary
  std::vector<std::string> Args{};  // its arguments
  std::string WorkDir{};            // empty: the test's working directory
  std::string Input{};              // written to its standard input, then closed
  std::string OutputFile{};         // not empty: standard output goes to this file
  std::vector<int> Closed{};        // of descriptors 0 to 2: closed when the program starts
  int TimeoutMs = 20000;            // then the program is killed
  // Called each time standard output grows, with the program's id and all
  // of its output so far: lets a test act on the program while it runs.
  std::function<void(pid_t, const std::string& stdoutSoFar)> OnStdout{};

  // The outcome.
  int ExitCode = -1;  // the exit status, or 128 + the signal that ended it
  int EndSignal = 0;  // the signal that ended it, 0 when it exited
  std::string Stdout;
  std::string Stderr;
};

// False, with the reason in Stderr, when the program could not be started
// or did not end in time.
bool Run(PipedRun& run);

}  // namespace testsupport
