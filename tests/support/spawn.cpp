/*
 * Forks and executes a program without waiting, so that the caller can act while it runs and later
 * pass the process id to WaitExit, which reaps it.
 */
#include "tests/support/spawn.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

namespace testsupport {

pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& workDir, const std::string& outputFile) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(program.c_str()));
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  const std::string output = outputFile.empty() ? "/dev/null" : outputFile;
  std::fflush(nullptr);
  const pid_t child = fork();
  if (child != 0) return child;
  const int in = open("/dev/null", O_RDONLY);
  // Appending keeps what earlier runs wrote to a shared file.
  const int out = open(output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  // Failures after the fork reach the caller through WaitExit: 126 for setup, 127 for execv.
  if (in < 0 || out < 0 || chdir(workDir.c_str()) != 0) _exit(126);
  dup2(in, 0);
  dup2(out, 1);
  dup2(out, 2);
  execv(program.c_str(), argv.data());
  _exit(127);
}

int WaitExit(pid_t child) {
  int status = 0;
  if (child < 0 || waitpid(child, &status, 0) != child) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace testsupport
