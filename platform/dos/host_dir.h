#pragma once
// One host directory read whole, in DOS order (by DOS name, byte by byte):
// the names of its entries (without "." and ".."), their DOS names, their
// types, and the followed status of the symbolic links among them. A link
// that leads nowhere is left out, as if it were not there. Every reading
// names the entries through the names the directory has had during the run,
// so a DOS name keeps meaning one entry.
#include <dirent.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/names.h"

namespace platform::dos {

// What the DOS services need of a host entry's (followed) status.
struct HostStat {
  mode_t Mode = 0;
  uid_t Uid = 0;
  gid_t Gid = 0;
  std::int64_t Size = 0;
  std::int64_t WriteTime = 0;  // seconds since the epoch
};

struct HostEntry {
  std::uint32_t Offset = 0;  // of the zero-terminated name in HostDir::Names
  std::uint16_t Length = 0;
  std::uint8_t Type = DT_UNKNOWN;  // the d_type of the followed entry
  bool HaveStat = false;           // Stat is filled (links and unknown types)
  HostStat Stat;
};

struct HostDir {
  DIR* Stream = nullptr;
  std::string Names;
  std::vector<HostEntry> Entries;
  std::vector<std::string_view> Views;  // the names, parallel to Entries
  DirIdentity Id;
  std::vector<DosKey> Dos;  // the DOS names, parallel to Entries

  HostDir() = default;
  HostDir(const HostDir&) = delete;
  HostDir& operator=(const HostDir&) = delete;
  ~HostDir();
  int Fd() const { return dirfd(Stream); }
  const char* CName(std::size_t i) const { return Names.data() + Entries[i].Offset; }
};

// Reads the host directory at hostPath. Returns 0, 3 when it is missing or
// not a directory, 4 when no file descriptor is free, 5 when it may not be
// read.
int ReadHostDir(const std::string& hostPath, HostDir& dir);

// The followed status of a name in the directory; false when it leads nowhere.
bool StatAt(int dirFd, const char* name, HostStat& stat);

}  // namespace platform::dos
