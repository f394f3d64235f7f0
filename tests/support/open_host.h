#pragma once
// A host file opened by its path as the steps open an entry of a
// directory, for tests that have a path in hand.
#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>

#include "platform/dos/files.h"

namespace testsupport {

inline int OpenExistingHost(platform::dos::File& f, const std::string& hostPath,
                            std::uint32_t recordSize) {
  struct stat opened {};
  return platform::dos::OpenExistingAt(f, AT_FDCWD, hostPath, recordSize, opened);
}

}  // namespace testsupport
