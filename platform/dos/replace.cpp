#include "platform/dos/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/openat2.h>
#include <pthread.h>
#include <signal.h>
#include <stdio.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <unordered_map>

#include "platform/dos/errors.h"
#include "platform/dos/paths.h"
#include "platform/runtime_error.h"
#include "platform/strings.h"

namespace platform::dos {

bool RefuseUnnamedFiles = false;

namespace {

constexpr int kHiddenTries = 1000;

// The hidden files in the making (directory and name), erased by the exit
// hook. Fixed buffers, so the hook (which may run in a signal handler) only
// unlinks.
struct Pending {
  int Directory = -1;
  char Name[NAME_MAX + 1] = {};
};
constexpr int kPendingSlots = 2;
Pending pending[kPendingSlots];

void ErasePending() {
  for (Pending& slot : pending) {
    if (slot.Name[0] != '\0') unlinkat(slot.Directory, slot.Name, 0);
    slot.Name[0] = '\0';
  }
}

bool AnyPending() {
  for (const Pending& slot : pending) {
    if (slot.Name[0] != '\0') return true;
  }
  return false;
}

// Catchable signals wait while a name is made or taken and noted, so the
// exit hook never erases a name the program did not make. The handlers
// that run the exit hook are those of the stop signals: while those are
// held already, nothing more is blocked.
struct SignalsHeld {
  sigset_t saved;
  bool Blocking = !StopSignalsHeld();
  SignalsHeld() {
    if (!Blocking) return;
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved);
  }
  ~SignalsHeld() {
    if (Blocking) sigprocmask(SIG_SETMASK, &saved, nullptr);
  }
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;
};

// True for the names of backups: NAME.$HG and NAME.$H1 .. NAME.$H9, in any
// letter case.
bool IsBackupName(std::string_view name) {
  if (name.size() < 4 || !SameUpCase(name.substr(name.size() - 4, 3), ".$H")) return false;
  const char last = name.back();
  return last == 'G' || last == 'g' || (last >= '1' && last <= '9');
}

// The backup names of the directory read last, kept while the directory
// shows no change but the program's own, so converting many files of one
// directory does not read it whole for each.
struct Listing {
  bool Current = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  struct timespec Modified {};
  struct timespec Changed {};
  off_t Size = 0;
  // By the upper-case form of all but the last letter (StemOf), so that the
  // ten names of one file's backups are found at one look.
  std::unordered_multimap<std::string, std::string> Names;
  int Awaiting = -1;  // the directory of an own change whose state is read after the next
};
Listing listing;

// The key of a backup name in the listing: NAME.$H in upper case.
std::string StemOf(std::string_view name) { return UpCased(name.substr(0, name.size() - 1)); }

void Forget(const std::string& stem, const std::string& name) {
  const auto [from, to] = listing.Names.equal_range(stem);
  for (auto it = from; it != to; ++it) {
    if (it->second == name) {
      listing.Names.erase(it);
      return;
    }
  }
}

bool SameTime(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// The status of the directory LockDirectory has just locked, taken once it
// held the lock: the next look at the listing of that descriptor uses it,
// unless a change of the program's own came first.
struct {
  int Directory = -1;
  struct stat Status {};
} locked;

bool StatusNow(int directory, struct stat& st) {
  if (locked.Directory >= 0 && locked.Directory == directory) {
    locked.Directory = -1;
    st = locked.Status;
    return true;
  }
  locked.Directory = -1;
  return fstat(directory, &st) == 0;
}

bool ListingShows(int directory, struct stat& st) {
  return listing.Current && listing.Awaiting < 0 && StatusNow(directory, st) &&
         st.st_dev == listing.Device && st.st_ino == listing.Inode &&
         SameTime(st.st_mtim, listing.Modified) && SameTime(st.st_ctim, listing.Changed) &&
         st.st_size == listing.Size;
}

void NoteState(const struct stat& st) {
  listing.Device = st.st_dev;
  listing.Inode = st.st_ino;
  listing.Modified = st.st_mtim;
  listing.Changed = st.st_ctim;
  listing.Size = st.st_size;
}

// Runs change, a change of the program's own to the names removed and added
// in the directory, true when it was made (errno tells why not); a listing
// of it that was current stays current. With more, another change of the
// program's own follows at once in the same directory, and the directory's
// state is read once, after that one.
template <typename Change>
bool OwnChange(int directory, const std::string& removed, const std::string& added, Change change,
               bool more = false) {
  struct stat st {};
  locked.Directory = -1;  // the directory is looked at afresh before a change
  const bool current = listing.Awaiting >= 0 ? listing.Current && listing.Awaiting == directory
                                             : ListingShows(directory, st);
  listing.Awaiting = -1;
  listing.Current = false;
  const bool made = change();
  const int saved = errno;
  if (current) {
    for (const std::string* name : {&removed, &added}) {
      if (name->empty() || !IsBackupName(*name)) continue;
      std::string stem = StemOf(*name);
      Forget(stem, *name);
      // A change that was made leaves the name added and no other; one that
      // failed is looked up.
      const bool exists =
          made ? name == &added : fstatat(directory, name->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
      if (exists) listing.Names.emplace(std::move(stem), *name);
    }
    if (more) {
      listing.Awaiting = directory;
      listing.Current = true;
    } else if (fstat(directory, &st) == 0) {
      NoteState(st);
      listing.Current = true;
    }
  }
  errno = saved;
  return made;
}

// A program makes one new file at a time, and at most one more while that
// one waits: a full table is a programming error.
void NotePending(int directory, const std::string& name) {
  bool noted = false;
  for (Pending& slot : pending) {
    if (slot.Name[0] == '\0' && name.size() < sizeof slot.Name) {
      slot.Directory = directory;
      std::memcpy(slot.Name, name.c_str(), name.size() + 1);
      noted = true;
      break;
    }
  }
  assert(noted && "more hidden files in the making than the exit hook can erase");
  (void)noted;
  RemoveExitHook(ErasePending);
  AddExitHook(ErasePending);
}

void ForgetPending(int directory, const std::string& name) {
  for (Pending& slot : pending) {
    if (slot.Directory == directory && name == slot.Name) slot.Name[0] = '\0';
  }
  if (!AnyPending()) RemoveExitHook(ErasePending);
}

// The try'th hidden name: ".NAME.$$$", then ".NAME.$$$1", ".NAME.$$$2", ...
std::string HiddenName(const NewFile& n, int attempt) {
  std::string name = n.HiddenBase;
  if (attempt > 0) name += std::to_string(attempt);
  return name;
}

// Puts the directory's entries on disk. A directory that cannot be read
// cannot be flushed and is passed over; a flush that fails is a write
// fault, so the order of backup and rewrite on the disk is never assumed.
void SyncDirectory(int directory) {
  if (fsync(directory) == 0 || errno == EINVAL) return;
  if (errno != EBADF) RunError(kWriteFault);
  // Opened only to find files by: opened again for reading.
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  const bool synced = fsync(fd) == 0 || errno == EINVAL;
  close(fd);
  if (!synced) RunError(kWriteFault);
}

bool RefusesUnnamed(int error) { return error == EOPNOTSUPP || error == EISDIR || error == EINVAL; }

// Opens an unnamed file in the directory; -1 with errno set when refused.
// Nobody can open it by a name, so it may take at once the permission bits
// it is to end with (under the umask), which spares changing them later.
int OpenUnnamed(int directory, mode_t mode) {
  if (RefuseUnnamedFiles) {
    errno = EOPNOTSUPP;
    return -1;
  }
  return openat(directory, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, mode & 0777);
}

// Creates the first hidden name that does not exist; -1 on failure.
int OpenHidden(NewFile& n) {
  for (int attempt = 0; attempt < kHiddenTries; ++attempt) {
    const std::string name = HiddenName(n, attempt);
    if (name.size() > NAME_MAX) break;
    SignalsHeld held;
    int fd = -1;
    OwnChange(n.Directory, "", name, [&] {
      fd = openat(n.Directory, name.c_str(),
                  O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0600);
      return fd >= 0;
    });
    if (fd >= 0) {
      n.Hidden = name;
      NotePending(n.Directory, name);
      return fd;
    }
    if (errno != EEXIST) return -1;
  }
  errno = EEXIST;
  return -1;
}

// Gives the unnamed file open as fd the name in the directory, which must
// not exist; 0, or -1 with errno set.
int LinkUnnamed(int fd, int directory, const std::string& name) {
  // The direct form, where this program may use it (CAP_DAC_READ_SEARCH),
  // spares the lookup through /proc; refused once, it is not tried again.
  static bool direct = true;
  if (direct) {
    if (linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH) == 0) return 0;
    if (errno != ENOENT && errno != EPERM) return -1;
    direct = false;
  }
  char self[64];
  std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
  if (linkat(AT_FDCWD, self, directory, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return 0;
  if (errno != ENOENT) return -1;
  // No /proc: the direct form once more, for its own error.
  return linkat(fd, "", directory, name.c_str(), AT_EMPTY_PATH);
}

// Ends the naming of a new file: on an error it is discarded (errno kept);
// otherwise it is closed and its directory entry put on disk.
int EndNaming(NewFile& n, int error) {
  if (listing.Awaiting >= 0) {
    // The change that was to follow was not made.
    listing.Awaiting = -1;
    listing.Current = false;
  }
  if (error != kOk) {
    const int saved = errno;
    DiscardNewFile(n);
    errno = saved;
    return error;
  }
  Close(n.Out);
  SyncDirectory(n.Directory);
  n.Directory = -1;
  return kOk;
}

// Links the unnamed file at the first hidden name that does not exist.
int LinkHidden(NewFile& n) {
  for (int attempt = 0; attempt < kHiddenTries; ++attempt) {
    const std::string name = HiddenName(n, attempt);
    if (name.size() > NAME_MAX) break;
    SignalsHeld held;
    // The rename over the replaced file follows at once.
    if (OwnChange(
            n.Directory, "", name, [&] { return LinkUnnamed(n.Out.Fd, n.Directory, name) == 0; },
            true)) {
      n.Hidden = name;
      NotePending(n.Directory, name);
      return kOk;
    }
    if (errno != EEXIST) return OpenError(errno);
  }
  return kFileExists;
}

// The owner and group of st, and its mode, set on the descriptor. Only the
// superuser may give a file away; anyone may give it a group of their own.
// A file that stays the caller's never takes the set-user or set-group bit
// meant for another owner or group, nor access meant for another group.
// The new file's own status tells what is already so (and its identity).
void TakeOwnership(NewFile& n, const struct stat& st) {
  const int fd = n.Out.Fd;
  struct stat own {};
  const bool known = fstat(fd, &own) == 0;
  if (known) {
    n.Device = own.st_dev;
    n.Inode = own.st_ino;
  }
  mode_t mode = st.st_mode & 07777;
  const bool owned = known && own.st_uid == st.st_uid && own.st_gid == st.st_gid;
  if (!owned && fchown(fd, st.st_uid, st.st_gid) != 0) {
    mode &= ~static_cast<mode_t>(S_ISUID);
    // Another group than the file's gets neither its set-group bit nor its
    // access: the converted file is never readable by a group that could
    // not read the original.
    if (fchown(fd, static_cast<uid_t>(-1), st.st_gid) != 0) {
      mode &= ~static_cast<mode_t>(S_ISGID | S_IRWXG);
    }
  }
  // A file system without modes (FAT) refuses: nothing to keep.
  if (!known || (own.st_mode & 07777) != mode) fchmod(fd, mode);
}

bool Matches(const BoundFile& b, const struct stat& st) {
  return st.st_dev == b.Device && st.st_ino == b.Inode;
}

// ReplaceBoundFile with the replaced file held open; st is its status.
int ReplaceOpenFile(NewFile& n, const BoundFile& target, const struct stat& st) {
  TakeOwnership(n, st);
  Flush(n.Out);
  if (n.Hidden.empty()) {
    if (const int error = LinkHidden(n); error != kOk) return EndNaming(n, error);
  }
  int error = kOk;
  {
    SignalsHeld held;
    if (RunErrorTrapped()) {
      error = kWriteFault;  // a trapped run-time error: the new file is not whole
    } else if (!StillBound(target)) {
      error = kFileNotFound;
    } else if (!OwnChange(n.Directory, n.Hidden, target.Name, [&] {
                 return renameat(n.Directory, n.Hidden.c_str(), target.Directory,
                                 target.Name.c_str()) == 0;
               })) {
      error = OpenError(errno);
    } else {
      ForgetPending(n.Directory, n.Hidden);
      n.Hidden.clear();
    }
  }
  return EndNaming(n, error);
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

int Duplicate(int fd) { return fd < 0 ? -1 : fcntl(fd, F_DUPFD_CLOEXEC, 0); }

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
}

// The entry of the path's last name, no link, bound in the directory open
// for the path's directory part; false when there is none.
bool BindEntry(BoundFile& b, OwnedFd& directory, std::string_view path, std::string real) {
  std::string name(HostNameOf(path));
  struct stat st {};
  if (directory < 0 || name.empty() || name == "." || name == ".." ||
      fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || S_ISLNK(st.st_mode)) {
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
  if (directory < 0 && errno == EACCES) directory.Reset(OpenHow(dir, O_PATH));
  std::string real;
  return directory >= 0 && PlainPath(path, real) && BindEntry(b, directory, path, real);
}

}  // namespace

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
  if (directory < 0) return errno == ELOOP ? kFileNotFound : OpenError(errno);
  const std::string name(HostNameOf(real));
  struct stat st {};
  if (fstatat(directory, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return OpenError(errno);
  if (!SameEntry(st, meant)) return kFileNotFound;
  // A link keeps its name, the backup's place, in its own directory.
  OwnedFd namedDirectory;
  if (S_ISLNK(named.st_mode)) {
    namedDirectory.Reset(OpenDirectory(HostDirectoryOf(path)));
    if (namedDirectory < 0) return OpenError(errno);
    struct stat link {};
    if (fstatat(namedDirectory, std::string(HostNameOf(path)).c_str(), &link,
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

BoundFile SameBinding(const BoundFile& b) {
  BoundFile copy;
  copy.HostPath = b.HostPath;
  copy.Directory.Reset(Duplicate(b.Directory));
  copy.Name = b.Name;
  copy.NamedIn = b.NamedIn;
  copy.NamedDirectory.Reset(Duplicate(b.NamedDirectory));
  copy.Plain = b.Plain;
  copy.Mode = b.Mode;
  copy.Device = b.Device;
  copy.Inode = b.Inode;
  copy.Size = b.Size;
  copy.Modified = b.Modified;
  return copy;
}

int NamedDirectoryOf(const BoundFile& b) {
  return b.NamedDirectory >= 0 ? int(b.NamedDirectory) : int(b.Directory);
}

bool StillBound(const BoundFile& b) {
  struct stat st {};
  return IsBound(b) && fstatat(b.Directory, b.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
         Matches(b, st);
}

int OpenBound(File& f, BoundFile& b, std::uint32_t recordSize) {
  if (!IsBound(b)) return kFileNotFound;
  if (b.Opened >= 0) {
    if (!StillBound(b)) return kFileNotFound;
    const int fd = Duplicate(b.Opened);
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
                        ? OpenFoundAt(f, b.Directory, b.Name, recordSize, st)
                        : OpenExistingAt(f, b.Directory, b.Name, recordSize, st);
  if (error != kOk) return error;
  if (!Matches(b, st)) {
    Close(f);
    return kFileNotFound;
  }
  // The binding keeps the open file; the file lends it until it is closed.
  b.Opened.Reset(f.Fd.Release());
  f.Fd.Borrow(b.Opened);
  return kOk;
}

int OpenDirectory(const std::string& hostPath) {
  const int fd = open(hostPath.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0 || errno != EACCES) return fd;
  return open(hostPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
}

int CreateNewFile(NewFile& n, int directory, std::string_view nameHint, std::uint32_t recordSize,
                  mode_t finalMode) {
  DiscardNewFile(n);
  n.Directory = directory;
  const std::string_view name = HostNameOf(nameHint);
  const std::string_view base = name.substr(0, std::min<std::size_t>(name.find('.'), 64));
  n.HiddenBase.reserve(base.size() + 5);
  n.HiddenBase.assign(".").append(base).append(".$$$");
  int fd = OpenUnnamed(n.Directory, finalMode);
  if (fd < 0 && RefusesUnnamed(errno)) fd = OpenHidden(n);
  if (fd < 0) {
    const int error = OpenError(errno);
    n.Directory = -1;
    return error;
  }
  AttachFile(n.Out, fd, n.Hidden, recordSize);  // no name while unnamed
  return kOk;
}

int CreateUnnamedFile(NewFile& n, int directory, std::uint32_t recordSize, mode_t finalMode) {
  DiscardNewFile(n);
  const int fd = OpenUnnamed(directory, finalMode);
  if (fd < 0) return OpenError(errno);
  n.Directory = directory;
  AttachFile(n.Out, fd, "", recordSize);
  return kOk;
}

int NameNewFile(NewFile& n, const std::string& name) {
  Flush(n.Out);
  int error = kOk;
  if (RunErrorTrapped()) {
    error = kWriteFault;  // a trapped run-time error: the new file is not whole
  } else if (n.Hidden.empty()) {
    if (!OwnChange(n.Directory, "", name,
                   [&] { return LinkUnnamed(n.Out.Fd, n.Directory, name) == 0; })) {
      error = OpenError(errno);
    }
  } else {
    SignalsHeld held;
    error = RenameExclusiveAt(n.Directory, n.Hidden, name);
    if (error == kOk) {
      ForgetPending(n.Directory, n.Hidden);
      n.Hidden.clear();
    }
  }
  return EndNaming(n, error);
}

int ReplaceBoundFile(NewFile& n, const BoundFile& target) {
  // The replaced file stays open until after the rename, so the rename
  // only moves names and the freeing of the old data comes after it.
  OwnedFd opened;  // where the binding did not open it
  int old = target.Opened;
  if (old < 0 && IsBound(target)) {
    opened.Reset(openat(target.Directory, target.Name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    old = opened;
  }
  struct stat st {};
  if (old < 0 || fstat(old, &st) != 0 || !Matches(target, st)) {
    DiscardNewFile(n);
    return kFileNotFound;
  }
  return ReplaceOpenFile(n, target, st);
}

void DiscardNewFile(NewFile& n) {
  if (IsOpen(n.Out)) {
    const int fd = n.Out.Fd.Release();
    n.Out = File();  // written data is dropped, never flushed
    close(fd);
  }
  if (!n.Hidden.empty()) {
    SignalsHeld held;
    OwnChange(n.Directory, n.Hidden, "",
              [&] { return unlinkat(n.Directory, n.Hidden.c_str(), 0) == 0; });
    ForgetPending(n.Directory, n.Hidden);
    n.Hidden.clear();
  }
  n.Directory = -1;
}

void KeepAttributesOf(NewFile& n, const struct stat& st) {
  struct stat withoutSetId = st;
  withoutSetId.st_mode &= ~static_cast<mode_t>(07000);
  TakeOwnership(n, withoutSetId);
  const struct timespec times[2] = {st.st_atim, st.st_mtim};
  futimens(n.Out.Fd, times);
}

int RenameExclusiveAt(int directory, const std::string& from, const std::string& to) {
  int code = kOk;
  OwnChange(directory, from, to, [&] {
    if (renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) != 0) {
      if (errno != EINVAL && errno != ENOSYS) {
        code = OpenError(errno);
      } else if (linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0) {
        // A file system without the exclusive rename: a new link never replaces.
        code = OpenError(errno);
      } else {
        return unlinkat(directory, from.c_str(), 0) == 0;  // otherwise both names are there
      }
    }
    return code == kOk;
  });
  return code;
}

namespace {

// An open of a directory for its lock, and the directory's identity.
struct LockOpen {
  int Fd = -1;
  dev_t Device = 0;
  ino_t Inode = 0;
};
// The lock LockDirectory took last.
LockOpen lastLock;
// The open of the directory unlocked last (UnlockDirectory), kept for its
// next lock. Held open, that directory's inode number is no other's, so its
// device and inode tell it. A child process drops it: a lock taken on an
// open shared with the parent would be the parent's too.
LockOpen spareLock;

void DropSpareLock() {
  if (spareLock.Fd >= 0) close(spareLock.Fd);
  spareLock.Fd = -1;
}

// The spare open locked, when it is of the directory: then the directory's
// status, taken under the lock, is noted for the listing. -1 otherwise
// (the spare is dropped).
int LockSpare(int directory) {
  if (spareLock.Fd < 0) return -1;
  OwnedFd fd(std::exchange(spareLock.Fd, -1));
  // Without waiting: the spare may be of another directory.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) return -1;
  struct stat st {};
  if (fstat(directory, &st) != 0 || st.st_dev != spareLock.Device || st.st_ino != spareLock.Inode) {
    return -1;  // closed, and so unlocked
  }
  locked.Directory = directory;
  locked.Status = st;
  lastLock = {fd, st.st_dev, st.st_ino};
  return fd.Release();
}

}  // namespace

int LockDirectory(int directory) {
  lastLock = LockOpen();
  if (const int fd = LockSpare(directory); fd >= 0) return fd;
  // The lock is taken on an open of its own, never on the directory's
  // descriptor: a lock shared with the binding's descriptors (or copies of
  // them held elsewhere) would outlive the conversion that took it.
  OwnedFd fd(openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd < 0) return -1;
  while (flock(fd, LOCK_EX) != 0) {
    if (errno != EINTR) return -1;
  }
  // The directory as it is under the lock (the open is of the directory
  // itself).
  struct stat st {};
  if (fstat(fd, &st) == 0) {
    locked.Directory = directory;
    locked.Status = st;
    lastLock = {fd, st.st_dev, st.st_ino};
  }
  return fd.Release();
}

void UnlockDirectory(OwnedFd& lock) {
  locked.Directory = -1;
  if (lock < 0) return;
  static const bool dropInChild = pthread_atfork(nullptr, nullptr, DropSpareLock) == 0;
  if (!dropInChild || lock != lastLock.Fd || flock(lock, LOCK_UN) != 0) {
    lock.Reset();
    return;
  }
  DropSpareLock();
  spareLock = lastLock;
  spareLock.Fd = lock.Release();
  lastLock = LockOpen();
}

std::vector<std::string> BackupEntriesNamed(int directory, const std::vector<std::string>& names) {
  std::vector<std::string> found(names.size());
  // The name itself where it exists, otherwise another of its letter case.
  const auto match = [&] {
    // Names alike but for their last letter (the ten names of one file's
    // backups) share the key: it is made and looked up once for them.
    std::string_view keyed;  // the name the range was looked up for
    auto range = std::make_pair(listing.Names.end(), listing.Names.end());
    for (std::size_t i = 0; i < names.size(); ++i) {
      const std::string_view name = names[i];
      if (name.empty()) continue;
      const std::string_view allButLast = name.substr(0, name.size() - 1);
      if (keyed.size() != name.size() || keyed.substr(0, allButLast.size()) != allButLast) {
        range = listing.Names.equal_range(StemOf(name));
        keyed = name;
      }
      const char last = UpCase(names[i].back());
      for (auto it = range.first; it != range.second && found[i] != names[i]; ++it) {
        if (UpCase(it->second.back()) == last) found[i] = it->second;
      }
    }
  };
  struct stat st {};
  const bool shows = ListingShows(directory, st);
  locked.Directory = -1;  // the status taken under a lock serves this look only
  if (shows) {
    match();
    return found;
  }
  listing.Current = false;
  listing.Awaiting = -1;
  const int fd = openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0 || fstat(fd, &st) != 0) {
    // A directory that cannot be read: only the names as they are.
    if (fd >= 0) close(fd);
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (fstatat(directory, names[i].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) found[i] = names[i];
    }
    return found;
  }
  // The state before the reading: a change while it reads is seen next time.
  NoteState(st);
  listing.Names.clear();
  alignas(8) char buffer[32768];
  ssize_t got = 0;
  while ((got = getdents64(fd, buffer, sizeof buffer)) > 0) {
    for (ssize_t at = 0; at < got;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buffer + at);
      at += entry->d_reclen;
      if (IsBackupName(entry->d_name)) listing.Names.emplace(StemOf(entry->d_name), entry->d_name);
    }
  }
  close(fd);
  listing.Current = got == 0;
  match();
  return found;
}

}  // namespace platform::dos
