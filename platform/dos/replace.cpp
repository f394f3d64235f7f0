#include "platform/dos/replace.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "platform/dos/errors.h"
#include "platform/dos/paths.h"
#include "platform/runtime_error.h"

namespace platform::dos {

bool RefuseUnnamedFiles = false;

namespace {

constexpr int kHiddenTries = 1000;

// The host paths of the hidden files in the making, erased by the exit hook.
// Fixed buffers, so the hook (which may run in a signal handler) only
// unlinks.
constexpr int kPendingSlots = 2;
char pending[kPendingSlots][PATH_MAX];

void ErasePending() {
  for (char* path : pending) {
    if (path[0] != '\0') unlink(path);
    path[0] = '\0';
  }
}

bool AnyPending() {
  for (const char* path : pending) {
    if (path[0] != '\0') return true;
  }
  return false;
}

// Catchable signals wait while a name is made or taken and noted, so the
// exit hook never erases a name the program did not make.
struct SignalsHeld {
  sigset_t saved;
  SignalsHeld() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved);
  }
  ~SignalsHeld() { sigprocmask(SIG_SETMASK, &saved, nullptr); }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

void NotePending(const std::string& path) {
  for (char* slot : pending) {
    if (slot[0] == '\0') {
      std::memcpy(slot, path.c_str(), path.size() + 1);
      break;
    }
  }
  RemoveExitHook(ErasePending);
  AddExitHook(ErasePending);
}

void ForgetPending(const std::string& path) {
  for (char* slot : pending) {
    if (path == slot) slot[0] = '\0';
  }
  if (!AnyPending()) RemoveExitHook(ErasePending);
}

// The try'th hidden name: ".NAME.$$$", then ".NAME.$$$1", ".NAME.$$$2", ...
std::string HiddenName(const NewFile& n, int attempt) {
  std::string name = n.HiddenBase;
  if (attempt > 0) name += std::to_string(attempt);
  return JoinHostPath(n.Directory, name);
}

// Puts the directory's entries on disk. A directory that cannot be read
// cannot be flushed and is passed over; a flush that fails is a write
// fault, so the order of backup and rewrite on the disk is never assumed.
void SyncDirectory(const std::string& dir) {
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  if (!synced) RunError(kWriteFault);
}

bool RefusesUnnamed(int error) {
  return error == EOPNOTSUPP || error == EISDIR || error == EINVAL;
}

// Opens an unnamed file in the directory; -1 with errno set when refused.
int OpenUnnamed(const std::string& dir) {
  if (RefuseUnnamedFiles) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
}

// Creates the first hidden name that does not exist; -1 on failure.
int OpenHidden(NewFile& n) {
  for (int attempt = 0; attempt < kHiddenTries; ++attempt) {
    const std::string path = HiddenName(n, attempt);
    if (path.size() >= PATH_MAX) break;
    SignalsHeld held;
    const int fd =
        open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
    if (fd >= 0) {
      n.Hidden = path;
      NotePending(path);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file open as fd the path, which must not exist; 0, or
// -1 with errno set.
int LinkUnnamed(int fd, const std::string& path) {
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // No /proc: the privileged form.
  return linkat(fd, "", AT_FDCWD, path.c_str(), AT_EMPTY_PATH);
}

// Ends the naming of a new file at path: on an error it is discarded;
// otherwise it is closed and its directory entry put on disk.
int EndNaming(NewFile& n, int error, const std::string& path) {
  if (error != kOk) {
    DiscardNewFile(n);
    return error;
  }
  Close(n.Out);
  SyncDirectory(HostDirectoryOf(path));
  return kOk;
}

// Links the unnamed file at the first hidden name that does not exist.
int LinkHidden(NewFile& n) {
  for (int attempt = 0; attempt < kHiddenTries; ++attempt) {
    const std::string path = HiddenName(n, attempt);
    if (path.size() >= PATH_MAX) break;
    SignalsHeld held;
    if (LinkUnnamed(n.Out.Fd, path) == 0) {
      n.Hidden = path;
      NotePending(path);
      return kOk;
    }
    if (errno != EEXIST) return OpenError(errno);
  }
  return kFileExists;
}

// The owner and group of st, and its mode, set on the descriptor. Only the
// superuser may give a file away; anyone may give it a group of their own.
// A file that stays the caller's never takes the set-user or set-group bit
// meant for another owner or group.
void TakeOwnership(int fd, const struct stat& st) {
  mode_t mode = st.st_mode & 07777;
  if (fchown(fd, st.st_uid, st.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_ISUID);
    if (fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) mode &= ~static_cast<mode_t>(S_ISGID);
  }
  fchmod(fd, mode);  // a file system without modes (FAT) refuses: nothing to keep
}

bool Matches(const BoundFile& b, const struct stat& st) {
  return st.st_dev == b.Device && st.st_ino == b.Inode;
}

// ReplaceBoundFile with the replaced file held open; st is its status.
int ReplaceOpenFile(NewFile& n, const BoundFile& target, const struct stat& st) {
  TakeOwnership(n.Out.Fd, st);
  Flush(n.Out);
  if (n.Hidden.empty()) {
    if (const int error = LinkHidden(n); error != kOk) return EndNaming(n, error, target.HostPath);
  }
  int error = kOk;
  {
    SignalsHeld held;
    if (RunErrorTrapped()) {
      error = kWriteFault;  // a trapped run-time error: the new file is not whole
    } else if (!StillBound(target)) {
      error = kFileNotFound;
    } else if (std::rename(n.Hidden.c_str(), target.HostPath.c_str()) != 0) {
      error = OpenError(errno);
    } else {
      ForgetPending(n.Hidden);
      n.Hidden.clear();
    }
  }
  return EndNaming(n, error, target.HostPath);
}

}  // namespace

int BindHostPath(BoundFile& b, std::string_view hostPath) {
  b = BoundFile();
  char real[PATH_MAX];
  if (realpath(std::string(hostPath).c_str(), real) == nullptr) return OpenError(errno);
  struct stat st {};
  if (lstat(real, &st) != 0) return OpenError(errno);
  b.HostPath = real;
  b.Device = st.st_dev;
  b.Inode = st.st_ino;
  return kOk;
}

int BindDosPath(BoundFile& b, std::string_view dosPath) {
  b = BoundFile();
  std::string host;
  if (const int error = ResolvePath(dosPath, host); error != kOk) return error;
  return BindHostPath(b, host);
}

bool IsBound(const BoundFile& b) { return !b.HostPath.empty(); }

bool StillBound(const BoundFile& b) {
  struct stat st {};
  return IsBound(b) && lstat(b.HostPath.c_str(), &st) == 0 && Matches(b, st);
}

int OpenBound(File& f, const BoundFile& b, std::uint32_t recordSize) {
  if (!IsBound(b)) return kFileNotFound;
  if (const int error = OpenExistingHost(f, b.HostPath, recordSize); error != kOk) return error;
  struct stat st {};
  if (fstat(f.Fd, &st) != 0 || !Matches(b, st)) {
    Close(f);
    return kFileNotFound;
  }
  return kOk;
}

std::string HostDirectoryOf(std::string_view hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(hostPath.substr(0, slash));
}

std::string_view HostNameOf(std::string_view hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

int CreateNewFile(NewFile& n, const std::string& directory, std::string_view nameHint,
                  std::uint32_t recordSize) {
  DiscardNewFile(n);
  n.Directory = directory;
  const std::string_view name = HostNameOf(nameHint);
  n.HiddenBase = "." + std::string(name.substr(0, std::min<std::size_t>(name.find('.'), 64))) + ".$$$";
  int fd = OpenUnnamed(directory);
  if (fd < 0 && RefusesUnnamed(errno)) fd = OpenHidden(n);
  if (fd < 0) return OpenError(errno);
  AttachFile(n.Out, fd, n.Hidden, recordSize);  // no path while unnamed
  return kOk;
}

int NameNewFile(NewFile& n, const std::string& hostPath) {
  Flush(n.Out);
  int error = kOk;
  if (RunErrorTrapped()) {
    error = kWriteFault;  // a trapped run-time error: the new file is not whole
  } else if (n.Hidden.empty()) {
    if (LinkUnnamed(n.Out.Fd, hostPath) != 0) error = OpenError(errno);
  } else {
    SignalsHeld held;
    error = RenameExclusive(n.Hidden, hostPath);
    if (error == kOk) {
      ForgetPending(n.Hidden);
      n.Hidden.clear();
    }
  }
  return EndNaming(n, error, hostPath);
}

int ReplaceBoundFile(NewFile& n, const BoundFile& target) {
  // The replaced file stays open until after the rename, so the rename
  // only moves names and the freeing of the old data comes after it.
  const int old = open(target.HostPath.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  struct stat st {};
  if (old < 0 || fstat(old, &st) != 0 || !Matches(target, st)) {
    if (old >= 0) close(old);
    DiscardNewFile(n);
    return kFileNotFound;
  }
  const int error = ReplaceOpenFile(n, target, st);
  close(old);
  return error;
}

void DiscardNewFile(NewFile& n) {
  if (IsOpen(n.Out)) {
    const int fd = n.Out.Fd;
    n.Out = File();  // written data is dropped, never flushed
    close(fd);
  }
  if (!n.Hidden.empty()) {
    SignalsHeld held;
    unlink(n.Hidden.c_str());
    ForgetPending(n.Hidden);
    n.Hidden.clear();
  }
}

int RenameExclusive(const std::string& from, const std::string& to) {
  if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return kOk;
  if (errno != EINVAL && errno != ENOSYS) return OpenError(errno);
  // A file system without the exclusive rename: a new link never replaces.
  if (link(from.c_str(), to.c_str()) != 0) return OpenError(errno);
  unlink(from.c_str());
  return kOk;
}

}  // namespace platform::dos
