/*
 * Sorts errno values into the DOS numbers callers get back, and picks out the write refusals that
 * mean lack of room.
 */
#include "platform/dos/errors.h"

#include <cerrno>

namespace platform::dos {

int OpenError(int hostErrno) {
  switch (hostErrno) {
    case ENOENT:
      return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP:
      return kPathNotFound;
    case EMFILE:
    case ENFILE:
      return kTooManyOpenFiles;
    case EXDEV:
      return kNotSameDevice;
    case EEXIST:
      return kFileExists;
    default:
      // EACCES, EPERM and EISDIR, among others, end up here.
      return kAccessDenied;
  }
}

bool IsOutOfRoom(int hostErrno) {
  return hostErrno == ENOSPC || hostErrno == EFBIG || hostErrno == EDQUOT;
}

}  // namespace platform::dos
