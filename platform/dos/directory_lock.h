#pragma once
// An exclusive lock on a directory (flock), for programs that rotate names
// in it.
#include "platform/dos/files.h"

namespace platform::dos {

// The lock of the directory open as directory, taken on an open of its own
// and held until that is closed. Waits for another holder; -1 when the
// directory cannot be read (then there is no lock).
OwnedFd LockDirectory(int directory);

}  // namespace platform::dos
