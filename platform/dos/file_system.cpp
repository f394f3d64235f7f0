/*
 * Decides from a file system's type whether one syncfs covers its files, and runs that flush; each
 * function has a global that can change its outcome.
 */
#include "platform/dos/file_system.h"

#include <linux/magic.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>

namespace platform::dos {

long PretendedFileSystemType = 0;
int FailingFlush = 0;

bool FlushesAsAWhole(int fd) {
  struct statfs fs {};
  if (fstatfs(fd, &fs) != 0) return false;
  const long type = PretendedFileSystemType != 0 ? PretendedFileSystemType : fs.f_type;
  switch (type) {
    case EXT4_SUPER_MAGIC:
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
      return true;
    default:
      return false;
  }
}

int FlushFileSystem(int fd) {
  // Starting at 3, two flushes report normally, the third gives EIO, and the count then stays at
  // 0.
  if (FailingFlush > 0 && --FailingFlush == 0) {
    // The failing flush still flushes: only its report is made to fail.
    syncfs(fd);
    return EIO;
  }
  return syncfs(fd) == 0 ? 0 : errno;
}

}  // namespace platform::dos
