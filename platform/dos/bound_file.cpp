#include "platform/dos/bound_file.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "platform/dos/errors.h"
#include "platform/dos/paths.h"
#include "platform/runtime_error.h"

namespace platform::dos {

void (*BeforeReplacingHook)(const BoundFile& b) = nullptr;

namespace {

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int OpenHow(const std::string& path, std::uint64_t flags) {
  struct open_how how {};
  how.flags = flags | O_DIRECTORY | O_CLOEXEC;
  how.resolve = RESOLVE_NO_SYMLINKS;
  return static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
}

// Opens a directory of a real path (absolute, no link in it) without
// following a link on the way, so a directory swapped for a link
// meanwhile is refused (ELOOP); for reading where that is allowed.
int OpenRealDirectory(const std::string& realDir) {
  int fd = OpenHow(realDir, O_RDONLY);
  if (fd < 0 && errno == EACCES) fd = OpenHow(realDir, O_PATH);
  if (fd >= 0 || errno != ENOSYS) return fd;
  // No openat2: one component at a time.
  fd = open("/", O_PATH | O_DIRECTORY | O_CLOEXEC);
  std::size_t start = 1;
  while (fd >= 0 && start < realDir.size()) {
    std::size_t end = realDir.find('/', start);
    if (end == std::string::npos) end = realDir.size();
    const std::string component = realDir.substr(start, end - start);
    const int next = openat(fd, component.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    close(fd);
    fd = next;
    start = end + 1;
  }
  if (fd < 0) return -1;
  const int readable = openat(fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (readable < 0) return fd;
  close(fd);
  return readable;
}

bool SameEntry(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// The path made absolute and plain ("." and ".." taken away, no double
// slash), as it is when no component of it is a link; false when the
// current directory cannot be told.
bool PlainPath(const std::string& path, std::string& plain) {
  plain.clear();
  if (path.empty() || path.front() != '/') {
    char cwd[PATH_MAX];
    if (getcwd(cwd, sizeof cwd) == nullptr || cwd[0] != '/') return false;
    plain = cwd;
  }
  for (std::size_t start = 0; start < path.size();) {
    std::size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    const std::string_view part = std::string_view(path).substr(start, end - start);
    if (part == "..") {
      plain.resize(plain.rfind('/') == std::string::npos ? 0 : plain.rfind('/'));
    } else if (!part.empty() && part != ".") {
      if (plain.size() != 1) plain += '/';
      plain += part;
    }
    start = end + 1;
  }
  if (plain.empty()) plain = "/";
  return true;
}

// What the binding keeps of the bound file's status.
void TakeStatus(BoundFile& b, const struct stat& st) {
  b.Mode = st.st_mode;
  b.Device = st.st_dev;
  b.Inode = st.st_ino;
  b.Size = st.st_size;
  b.Modified = st.st_mtim;
  b.Changed = st.st_ctim;
}

// The entry of the path's last name, no link, bound in the directory open
// for the path's directory part; false when there is none.
bool BindEntry(BoundFile& b, OwnedFd& directory, std::string_view path, std::string real) {
  std::string name(HostNameOf(path));
  struct stat st {};
  if (directory.Value < 0 || name.empty() || name == "." || name == ".." ||
      fstatat(directory.Value, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      S_ISLNK(st.st_mode)) {
    return false;
  }
  b.HostPath = std::move(real);
  b.Directory = std::move(directory);
  b.Name = std::move(name);
  b.NamedIn = HostDirectoryOf(path);
  b.Plain = true;
  TakeStatus(b, st);
  return true;
}

// The common case bound without resolving a link: the path's directory
// part has no symbolic link on the way (opened so, which also makes it the
// directory holding the entry found next) and its last name is no link.
// False, with nothing bound, in every other case.
bool BindPlainPath(BoundFile& b, const std::string& path) {
  const std::string_view name = HostNameOf(path);
  if (name.empty() || name == "." || name == "..") return false;
  const std::string dir = HostDirectoryOf(path);
  OwnedFd directory(OpenHow(dir, O_RDONLY));
  if (directory.Value < 0 && errno == EACCES) directory.Reset(OpenHow(dir, O_PATH));
  std::string real;
  return directory.Value >= 0 && PlainPath(path, real) && BindEntry(b, directory, path, real);
}

}  // namespace

int Duplicate(int fd) { return fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0); }

int BindHostPath(BoundFile& b, std::string_view hostPath) {
  b = BoundFile();
  const std::string path(hostPath);
  if (BindPlainPath(b, path)) return kOk;
  b = BoundFile();
  struct stat named {};
  struct stat meant {};
  if (lstat(path.c_str(), &named) != 0 || stat(path.c_str(), &meant) != 0) return OpenError(errno);
  char real[PATH_MAX];
  if (realpath(path.c_str(), real) == nullptr) return OpenError(errno);
  // The directory reached by the real path must hold the file the path
  // meant: a directory swapped meanwhile is refused.
  OwnedFd directory(OpenRealDirectory(HostDirectoryOf(real)));
  if (directory.Value < 0) return errno == ELOOP ? kFileNotFound : OpenError(errno);
  const std::string name(HostNameOf(real));
  struct stat st {};
  if (fstatat(directory.Value, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
    return OpenError(errno);
  if (!SameEntry(st, meant)) return kFileNotFound;
  // A link keeps its name, the backup's place, in its own directory.
  OwnedFd namedDirectory;
  if (S_ISLNK(named.st_mode)) {
    namedDirectory.Reset(OpenDirectory(HostDirectoryOf(path)));
    if (namedDirectory.Value < 0) return OpenError(errno);
    struct stat link {};
    if (fstatat(namedDirectory.Value, std::string(HostNameOf(path)).c_str(), &link,
                AT_SYMLINK_NOFOLLOW) != 0 ||
        !SameEntry(link, named)) {
      return kFileNotFound;
    }
  }
  b.HostPath = real;
  b.Directory = std::move(directory);
  b.Name = name;
  b.NamedIn = HostDirectoryOf(path);
  b.NamedDirectory = std::move(namedDirectory);
  TakeStatus(b, st);
  return kOk;
}

int BindDosPath(BoundFile& b, std::string_view dosPath) {
  b = BoundFile();
  std::string host;
  if (const int error = ResolvePath(dosPath, host); error != kOk) return error;
  return BindHostPath(b, host);
}

int BindInDirectory(BoundFile& b, OwnedFd directory, const std::string& realDirectory,
                    std::string_view hostPath) {
  b = BoundFile();
  if (BindEntry(b, directory, hostPath, JoinHostPath(realDirectory, HostNameOf(hostPath)))) {
    return kOk;
  }
  b = BoundFile();
  return kFileNotFound;
}

bool IsBound(const BoundFile& b) { return !b.HostPath.empty(); }

int NamedDirectoryOf(const BoundFile& b) {
  return b.NamedDirectory.Value >= 0 ? b.NamedDirectory.Value : b.Directory.Value;
}

bool StillBound(const BoundFile& b) {
  struct stat st {};
  return IsBound(b) && fstatat(b.Directory.Value, b.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         IsFileOf(b, st);
}

int OpenBound(File& f, BoundFile& b, std::uint32_t recordSize) {
  if (!IsBound(b)) return kFileNotFound;
  if (b.Opened.Value >= 0) {
    if (!StillBound(b)) return kFileNotFound;
    const int fd = Duplicate(b.Opened.Value);
    if (fd < 0) return OpenError(errno);
    if (lseek(fd, 0, SEEK_SET) != 0) RunError(kReadFault);
    Close(f);
    AttachFile(f, fd, b.Name, recordSize);
    return kOk;
  }
  // A binding that found a regular file with write bits opens it straight
  // away; any other is looked up again for its refusal.
  constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
  struct stat st {};
  const int error = S_ISREG(b.Mode) && (b.Mode & kWriteBits) != 0
                        ? OpenFoundAt(f, b.Directory.Value, b.Name, recordSize, st)
                        : OpenExistingAt(f, b.Directory.Value, b.Name, recordSize, st);
  if (error != kOk) return error;
  if (!IsFileOf(b, st)) {
    Close(f);
    return kFileNotFound;
  }
  // The binding keeps the open file; the file lends it until it is closed.
  b.Opened.Reset(f.Owned.Release());
  return kOk;
}

int OpenDirectory(const std::string& hostPath) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  return open(hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

bool SameStatus(const BoundFile& b, const struct stat& st) {
  return st.st_size == b.Size && SameTime(st.st_mtim, b.Modified) &&
         SameTime(st.st_ctim, b.Changed);
}

BoundState CheckBeforeReplacing(const BoundFile& b) {
  if (BeforeReplacingHook != nullptr) BeforeReplacingHook(b);
  struct stat st {};
  if (!IsBound(b) || fstatat(b.Directory.Value, b.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !IsFileOf(b, st)) {
    return BoundState::Replaced;
  }
  return SameStatus(b, st) ? BoundState::AsBound : BoundState::Changed;
}

bool MayFollowLink(const struct stat& link, const struct stat& directory, uid_t follower) {
  constexpr mode_t kShared = S_ISVTX | S_IWOTH;
  return link.st_uid == follower || (directory.st_mode & kShared) != kShared ||
         link.st_uid == directory.st_uid;
}

bool ThroughDescriptorLink(const std::string& path) {
  // The kernel tells the links of /proc that lead to open files apart
  // (magic links): a lookup that may not pass one fails with ELOOP.
  struct open_how how {};
  how.flags = O_PATH | O_CLOEXEC;
  how.resolve = RESOLVE_NO_MAGICLINKS;
  const int fd = static_cast<int>(syscall(SYS_openat2, AT_FDCWD, path.c_str(), &how, sizeof how));
  if (fd >= 0) {
    close(fd);
    return false;
  }
  return errno == ELOOP && access(path.c_str(), F_OK) == 0;
}

bool IsFileOf(const BoundFile& b, const struct stat& st) {
  return st.st_dev == b.Device && st.st_ino == b.Inode;
}

}  // namespace platform::dos
