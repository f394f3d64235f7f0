/*
 * Turns host ownership, mode bits and names into DOS attributes: CurrentUser gathers the identity
 * that IsReadOnly tests, and AttrOf takes the verdict as readOnly.
 */
#include "platform/dos/attributes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace platform::dos {

HostUser CurrentUser() {
  HostUser user;
  user.Uid = geteuid();
  user.Groups.push_back(getegid());
  const int count = getgroups(0, nullptr);
  if (count > 0) {
    std::vector<gid_t> more(static_cast<std::size_t>(count));
    const int got = getgroups(count, more.data());
    // The second call may fill fewer entries than were counted, so only the first got are copied.
    if (got > 0) user.Groups.insert(user.Groups.end(), more.begin(), more.begin() + got);
  }
  return user;
}

bool IsReadOnly(mode_t mode, uid_t owner, gid_t group, const HostUser& user) {
  // The write bits that decide for this user.
  mode_t writeBits = S_IWOTH;
  if (user.Uid == 0) {
    writeBits = S_IWUSR | S_IWGRP | S_IWOTH;
  } else if (user.Uid == owner) {
    // The first class that fits decides alone: with mode 0466 the owner sees read-only, though
    // group and others may write.
    writeBits = S_IWUSR;
  } else if (std::find(user.Groups.begin(), user.Groups.end(), group) != user.Groups.end()) {
    writeBits = S_IWGRP;
  }
  return (mode & writeBits) == 0;
}

std::uint8_t AttrOf(std::string_view name, mode_t mode, bool readOnly) {
  std::uint8_t attr = kSystem;
  if (S_ISDIR(mode)) {
    attr = kDirectory;
  } else if (S_ISREG(mode)) {
    attr = readOnly ? kArchive | kReadOnly : kArchive;
  }
  const bool dotEntry = name == "." || name == "..";
  // Added to the type bits, so a directory named .git gets 0x12.
  if (!dotEntry && !name.empty() && name.front() == '.') attr |= kHidden;
  return attr;
}

}  // namespace platform::dos
