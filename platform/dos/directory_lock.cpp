#include "platform/dos/directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace platform::dos {

OwnedFd LockDirectory(int directory) {
  // Never on the directory's own descriptor: a lock shared with the
  // binding's descriptors (or copies of them held elsewhere) would outlive
  // the conversion that took it.
  OwnedFd fd(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.Value < 0) return fd;
  while (flock(fd.Value, LOCK_EX) != 0) {
    if (errno != EINTR) return OwnedFd();
  }
  return fd;
}

}  // namespace platform::dos
