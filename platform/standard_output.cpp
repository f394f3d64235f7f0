/*
 * Writes through stdout's buffer and passes a failure's reason to the message in errno.
 */
#include "platform/standard_output.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/exit_codes.h"

namespace platform {

bool WriteStandardOutput(std::string_view text) {
  // Cleared so that a stale value is not reported; 0 later becomes EIO.
  errno = 0;
  const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
  // The flush runs even after a short fwrite, since buffered text may fail only here.
  return std::fflush(stdout) == 0 && written;
}

void TellWriteError(std::string_view program, int error) {
  std::fprintf(stderr, "%.*s: write error: %s\n", static_cast<int>(program.size()), program.data(),
               std::strerror(error != 0 ? error : EIO));
}

int PrintText(std::string_view program, std::string_view text) {
  if (WriteStandardOutput(text)) return kExitDone;
  TellWriteError(program, errno);
  return kExitRefused;
}

}  // namespace platform
