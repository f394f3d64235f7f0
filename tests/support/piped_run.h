#pragma once
// Runs a program with no terminal, as a script or cron would: standard
// input, output and error are pipes, and the program is in a session of its
// own, without a controlling terminal.
#include <string>
#include <vector>

namespace testsupport {

struct PipedRun {
  std::string Program;              // path of the binary
  std::vector<std::string> Args{};  // its arguments
  std::string WorkDir{};            // empty: the test's working directory
  std::string Input{};              // written to its standard input, then closed
  std::string OutputFile{};         // not empty: standard output goes to this file
  int TimeoutMs = 20000;            // then the program is killed

  // The outcome.
  int ExitCode = -1;  // the exit status, or 128 + the signal that ended it
  std::string Stdout;
  std::string Stderr;
};

// False, with the reason in Stderr, when the program could not be started
// or did not end in time.
bool Run(PipedRun& run);

}  // namespace testsupport
