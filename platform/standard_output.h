#pragma once
// Writing to standard output, and saying so when it fails, the same way in
// every program: "PROGRAM: write error: REASON".
#include <string_view>

namespace platform {

// Writes text to standard output and flushes it; false when not all of it
// got there, errno then saying why.
bool WriteStandardOutput(std::string_view text);

// "PROGRAM: write error: REASON" on standard error; EIO when error is 0.
void TellWriteError(std::string_view program, int error);

// A text for standard output (the usage, the version): exit status 0, or 1
// once the write error has been told.
int PrintText(std::string_view program, std::string_view text);

}  // namespace platform
