#include "platform/dos/new_file.h"

#include <fcntl.h>
#include <signal.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cassert>
#include <cerrno>
#include <climits>
#include <cstring>

#include "platform/dos/errors.h"
#include "platform/runtime_error.h"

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

// Runs change, a change of the new file's to its directory, true when it
// was made (errno tells why not); the directory's status is noted before
// the first change (and after the last, once the file is named).
template <typename Change>
bool Changing(NewFile& n, Change change) {
  if (!n.Changed) fstat(n.Directory, &n.DirectoryBefore);
  n.Changed = true;
  return change();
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
    Changing(n, [&] {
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
    if (n.Leftover.empty()) n.Leftover = name;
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

// Puts the new file's data on disk, or only writes it out where the caller
// makes it durable.
void FlushData(NewFile& n) {
  if (!n.Deferred) {
    Flush(n.Out);
  } else if (n.Out.Buffer && !FlushBlocks(n.Out)) {
    RunError(kErrorWriteShort);
  }
}

// Ends the naming of a new file: on an error it is discarded (errno kept);
// otherwise it is closed and its directory entry put on disk.
int EndNaming(NewFile& n, int error) {
  if (error != kOk) {
    const int saved = errno;
    DiscardNewFile(n);
    errno = saved;
    return error;
  }
  if (n.Changed) fstat(n.Directory, &n.DirectoryAfter);
  Close(n.Out);
  if (!n.Deferred) SyncDirectory(n.Directory);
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
    if (Changing(n, [&] { return LinkUnnamed(n.Out.Fd, n.Directory, name) == 0; })) {
      n.Hidden = name;
      NotePending(n.Directory, name);
      return kOk;
    }
    if (errno != EEXIST) return OpenError(errno);
    if (n.Leftover.empty()) n.Leftover = name;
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
  n.ModePending = false;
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

// ReplaceBoundFile with the replaced file held open; st is its status.
int ReplaceOpenFile(NewFile& n, const BoundFile& target, const struct stat& st) {
  TakeOwnership(n, st);
  FlushData(n);
  if (n.Hidden.empty()) {
    if (const int error = LinkHidden(n); error != kOk) return EndNaming(n, error);
  }
  int error = kOk;
  {
    SignalsHeld held;
    if (RunErrorTrapped()) {
      error = kWriteFault;  // a trapped run-time error: the new file is not whole
    } else if (const BoundState state = CheckBeforeReplacing(target);
               state != BoundState::AsBound) {
      error = state == BoundState::Replaced ? kFileNotFound : kSharingViolation;
    } else if (!Changing(n, [&] {
                 return renameat(n.Directory, n.Hidden.c_str(), target.Directory.Value,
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

}  // namespace

int CreateNewFile(NewFile& n, int directory, std::string_view nameHint, std::uint32_t recordSize,
                  mode_t finalMode) {
  DiscardNewFile(n);
  n.Changed = false;
  n.Directory = directory;
  const std::string_view name = HostNameOf(nameHint);
  const std::string_view base = name.substr(0, std::min<std::size_t>(name.find('.'), 64));
  n.HiddenBase.reserve(base.size() + 5);
  n.HiddenBase.assign(".").append(base).append(".$$$");
  n.Leftover.clear();
  n.ModePending = false;
  int fd = OpenUnnamed(n.Directory, finalMode);
  if (fd < 0 && RefusesUnnamed(errno)) {
    n.Deferred = false;  // a hidden name is seen at once: it is flushed as it goes
    fd = OpenHidden(n);
    const mode_t mask = umask(0);
    umask(mask);
    n.ModePending = fd >= 0;
    n.FinalMode = finalMode & 0777 & ~mask;
  }
  if (fd < 0) {
    const int error = OpenError(errno);
    n.Directory = -1;
    return error;
  }
  AttachFile(n.Out, fd, n.Hidden, recordSize);  // no name while unnamed
  return kOk;
}

int NameNewFile(NewFile& n, const std::string& name) {
  FlushData(n);
  int error = kOk;
  if (RunErrorTrapped()) {
    error = kWriteFault;  // a trapped run-time error: the new file is not whole
  } else if (n.Hidden.empty()) {
    if (!Changing(n, [&] { return LinkUnnamed(n.Out.Fd, n.Directory, name) == 0; })) {
      error = OpenError(errno);
    }
  } else {
    // A file system without modes (FAT) refuses: nothing to keep.
    if (n.ModePending) fchmod(n.Out.Fd, n.FinalMode);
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
  int old = target.Opened.Value;
  if (old < 0 && IsBound(target)) {
    opened.Reset(openat(target.Directory.Value, target.Name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    old = opened.Value;
  }
  struct stat st {};
  if (old < 0 || fstat(old, &st) != 0 || !IsFileOf(target, st)) {
    DiscardNewFile(n);
    return kFileNotFound;
  }
  return ReplaceOpenFile(n, target, st);
}

void DiscardNewFile(NewFile& n) {
  if (IsOpen(n.Out)) {
    const int fd = n.Out.Owned.Release();
    n.Out = File();  // written data is dropped, never flushed
    if (fd >= 0) close(fd);
  }
  if (!n.Hidden.empty()) {
    SignalsHeld held;
    Changing(n, [&] { return unlinkat(n.Directory, n.Hidden.c_str(), 0) == 0; });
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
  if (renameat2(directory, from.c_str(), directory, to.c_str(), RENAME_NOREPLACE) == 0) return kOk;
  if (errno != EINVAL && errno != ENOSYS) return OpenError(errno);
  // A file system without the exclusive rename: a new link never replaces.
  if (linkat(directory, from.c_str(), directory, to.c_str(), 0) != 0) return OpenError(errno);
  unlinkat(directory, from.c_str(), 0);  // otherwise both names are there
  return kOk;
}

}  // namespace platform::dos
