#pragma once
// Starting a real program in the background, for tests that run several at
// once or act on the file system while one runs.
#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

// Starts program with args in workDir, standard input from /dev/null and
// standard output and error to outputFile (/dev/null when empty); -1 when
// it could not be started.
pid_t Spawn(const std::string& program, const std::vector<std::string>& args,
            const std::string& workDir, const std::string& outputFile = "");

// Waits for the child; its exit status, or 128 + the signal that ended it.
int WaitExit(pid_t child);

}  // namespace testsupport
