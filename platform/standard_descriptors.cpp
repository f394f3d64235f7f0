/*
 * Plugs closed descriptors among 0 to 2 in ascending order, and turns a failure to do so into a
 * message and an exit.
 */
#include "platform/standard_descriptors.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/exit_codes.h"

namespace platform {

bool OpenStandardDescriptors(const char* nullDevice) {
  for (int fd = 0; fd <= 2; ++fd) {
    // Only EBADF marks a closed descriptor; with 0 and 2 closed, 1 is skipped and the two opens
    // return 0 and 2.
    if (fcntl(fd, F_GETFD) >= 0 || errno != EBADF) continue;
    // The ones below are open, so open gives this number, the lowest free.
    const int opened = open(nullDevice, fd == 0 ? O_WRONLY : O_RDONLY);
    if (opened != fd) {
      if (opened >= 0) close(opened);
      return false;
    }
  }
  return true;
}

void KeepStandardDescriptors(std::string_view program) {
  if (OpenStandardDescriptors()) return;
  std::fprintf(stderr, "%.*s: cannot open /dev/null in place of a closed standard descriptor: %s\n",
               int(program.size()), program.data(), std::strerror(errno));
  std::exit(kExitRefused);
}

}  // namespace platform
