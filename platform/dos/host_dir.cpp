/*
 * Reads a host directory in one pass and leaves its entries sorted by DOS name. ReadHostDir opens
 * the directory, takes its identity and collects names, types and the status of links;
 * NameInDosOrder then has the DOS names made for that identity and rebuilds the name buffer and
 * its parallel lists in their order. The stream stays open until the HostDir is destroyed.
 */
#include "platform/dos/host_dir.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/errors.h"

namespace platform::dos {

HostDir::~HostDir() {
  if (Stream != nullptr) closedir(Stream);
}

bool StatAt(int dirFd, const char* name, HostStat& stat) {
  struct stat st {};
  if (fstatat(dirFd, name, &st, 0) != 0) return false;
  stat.Mode = st.st_mode;
  stat.Uid = st.st_uid;
  stat.Gid = st.st_gid;
  stat.Size = st.st_size;
  stat.WriteTime = st.st_mtim.tv_sec;
  return true;
}

namespace {

// The identity of the open directory fd; false when it cannot be had.
bool IdentityOf(int fd, DirIdentity& id) {
  struct statx sx {};
  if (statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &sx) == 0) {
    id.Dev = makedev(sx.stx_dev_major, sx.stx_dev_minor);
    id.Ino = sx.stx_ino;
    // The host can answer without a birth time, so the mask decides, and Birth then stays 0. For 2
    // seconds and 5 nanoseconds it becomes 2000000005.
    if ((sx.stx_mask & STATX_BTIME) != 0) {
      id.Birth = sx.stx_btime.tv_sec * std::int64_t{1000000000} + sx.stx_btime.tv_nsec;
    }
  } else {
    // A host without statx (or one that forbids it): no birth time.
    struct stat st {};
    if (fstat(fd, &st) != 0) return false;
    id.Dev = st.st_dev;
    id.Ino = st.st_ino;
  }
  int generation = 0;
  // A failed call is no error and leaves 0. The cast to unsigned keeps a negative value from being
  // sign-extended: -1 becomes 4294967295.
  if (ioctl(fd, FS_IOC_GETVERSION, &generation) == 0) {
    id.Generation = static_cast<unsigned>(generation);
  }
  return true;
}

// Names the entries read and puts them, their names included, in DOS order,
// so that every search walks the entries and their names in turn.
void NameInDosOrder(HostDir& dir) {
  std::vector<std::string_view> views;
  views.reserve(dir.Entries.size());
  for (const HostEntry& entry : dir.Entries) {
    views.emplace_back(dir.Names.data() + entry.Offset, entry.Length);
  }
  std::vector<DosKey> dos;
  std::vector<std::uint32_t> order;
  DosNamesOfDirectory(dir.Id, views, dos, order);
  std::string names;
  names.reserve(dir.Names.size());
  std::vector<HostEntry> entries(order.size());
  dir.Dos.resize(order.size());
  // order[k] is the old index of the entry that goes to place k: {2, 0, 1} puts the third entry
  // read first.
  for (std::size_t k = 0; k < order.size(); ++k) {
    entries[k] = dir.Entries[order[k]];
    entries[k].Offset = static_cast<std::uint32_t>(names.size());
    names.append(views[order[k]]).push_back('\0');
    dir.Dos[k] = dos[order[k]];
  }
  dir.Names = std::move(names);
  dir.Entries = std::move(entries);
  // The views come last, since they must point into the buffer that dir now owns.
  dir.Views.resize(order.size());
  for (std::size_t k = 0; k < order.size(); ++k) {
    dir.Views[k] = {dir.Names.data() + dir.Entries[k].Offset, dir.Entries[k].Length};
  }
}

}  // namespace

int ReadHostDir(const std::string& hostPath, HostDir& dir) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    if (errno == EACCES) return kAccessDenied;
    if (errno == EMFILE || errno == ENFILE) return kTooManyOpenFiles;
    return kPathNotFound;
  }
  dir.Stream = fdopendir(fd);
  if (dir.Stream == nullptr || !IdentityOf(fd, dir.Id)) {
    // Once fdopendir succeeds the stream owns fd and the destructor of dir closes both, so fd is
    // closed here only without a stream.
    if (dir.Stream == nullptr) close(fd);
    return kPathNotFound;
  }
  while (const dirent* e = readdir(dir.Stream)) {
    const char* name = e->d_name;
    if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;
    HostEntry entry;
    entry.Type = e->d_type;
    if (entry.Type == DT_LNK || entry.Type == DT_UNKNOWN) {
      if (!StatAt(fd, name, entry.Stat)) continue;
      entry.HaveStat = true;
      entry.Type = static_cast<std::uint8_t>(IFTODT(entry.Stat.Mode));
    }
    const std::size_t length = std::strlen(name);
    // An offset survives the buffer moving as it grows, a pointer would not: "AB" and "CD" get 0
    // and 3.
    entry.Offset = static_cast<std::uint32_t>(dir.Names.size());
    entry.Length = static_cast<std::uint16_t>(length);
    dir.Names.append(name, length + 1);  // with its terminating zero
    dir.Entries.push_back(entry);
  }
  NameInDosOrder(dir);
  return kOk;
}

}  // namespace platform::dos
