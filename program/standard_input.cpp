/*
 * Spools standard input into a nameless temporary file, stopping at the first error or at 2 GiB;
 * the file's space is freed once its last descriptor is closed.
 */
#include "program/standard_input.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "program/named_messages.h"

namespace program {
namespace {

constexpr std::int64_t kTooLarge = std::int64_t{1} << 31;  // the format's sizes are 32-bit

// Writes the bytes whole to the descriptor; false when it could not.
bool SpoolBytes(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    // A write may take only part: if 40000 of 65536 bytes go out, the next round starts there with
    // 25536 left.
    const ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// A file without a name in TMPDIR (or /tmp); -1 with errno set.
int OpenSpool() {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    // Some file systems lack O_TMPFILE, so a named file is made instead and its name removed at
    // once, while the descriptor keeps it usable.
    std::string name = dir + "/hhgconvert.XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
  }
  return fd;
}

}  // namespace

int TakeStandardInput(std::string& problem) {
  const int fd = OpenSpool();
  if (fd < 0) {
    problem = std::string(texts::kCannotHoldInput) + std::strerror(errno);
    return -1;
  }
  char buffer[64 * 1024];
  std::int64_t total = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) problem = std::string(texts::kCannotReadInput) + std::strerror(errno);
    // Counted before it is spooled, so the block that reaches the limit is not written: 2147483647
    // bytes pass, one more is refused.
    if (n > 0 && (total += n) >= kTooLarge) problem = texts::kTooLarge;
    if (n > 0 && problem.empty() && !SpoolBytes(fd, buffer, static_cast<std::size_t>(n))) {
      problem = std::string(texts::kCannotHoldInput) + std::strerror(errno);
    }
    if (!problem.empty()) {
      close(fd);
      return -1;
    }
    // Empty input also succeeds, giving an empty file; ConvertToOutput refuses that by its size.
    if (n == 0) return fd;
  }
}

}  // namespace program
