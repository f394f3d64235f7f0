#pragma once
// A bound file is the host file a name meant when it was bound: its
// directory, opened once (reached by the real path without following any
// link, and checked to hold the file), its name there, and its device and
// inode. Every later open, copy and replacement works relative to that
// directory and refuses (error 2) once the name there means another file,
// so neither a name nor a directory that comes to mean another one
// meanwhile ever leads to it.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/files.h"
#include "platform/dos/host_path.h"

namespace platform::dos {

struct BoundFile {
  std::string HostPath;    // the real path, no symbolic link in it; empty until bound
  OwnedFd Directory;       // the directory the file was found in
  std::string Name;        // its name there
  std::string NamedIn;     // the directory part of the path it was bound by, as given
  OwnedFd NamedDirectory;  // that directory, when the path's last name is a link
                           // (kept in another directory); -1 when it is Directory
  dev_t Device = 0;
  ino_t Inode = 0;
  mode_t Mode = 0;  // type and permissions, size and last write when bound
  std::int64_t Size = 0;
  struct timespec Modified {};
  struct timespec Changed {};  // its status change time when bound
  bool Plain = false;          // Directory is the path's directory part, reached without a link
  OwnedFd Opened;              // the file, opened once by OpenBound; -1 before
};

// Binds the file a DOS path names now (through a symbolic link, the file it
// leads to). Returns a DOS error number.
int BindDosPath(BoundFile& b, std::string_view dosPath);
// Binds the file a host path names now. Returns a DOS error number.
int BindHostPath(BoundFile& b, std::string_view hostPath);
// Binds the file a host path names now in the directory open as
// directory: the directory of an earlier plain binding (Plain) of a path
// with the same directory part, whose real path is realDirectory; the
// directory is not looked up again. Returns a DOS error number; on failure
// the directory is closed.
int BindInDirectory(BoundFile& b, OwnedFd directory, const std::string& realDirectory,
                    std::string_view hostPath);
bool IsBound(const BoundFile& b);
// The directory of the name the file was bound by.
int NamedDirectoryOf(const BoundFile& b);
// True when the bound name still names the bound file.
bool StillBound(const BoundFile& b);
// True when st is the status of the bound file.
bool IsFileOf(const BoundFile& b, const struct stat& st);
// Opens the bound file as OpenExistingAt does, once: every later open of
// the binding shares that open file, from its first byte. 2 when its name
// now names another file or none.
int OpenBound(File& f, BoundFile& b, std::uint32_t recordSize);

// True when st, the file's status now, has the size, modification and
// change times the file was bound with: nobody has written to it since.
bool SameStatus(const BoundFile& b, const struct stat& st);

// What the bound file is right before a new file is renamed over it.
enum class BoundState : std::uint8_t { AsBound, Replaced, Changed };

// The one check made right before the rename that puts a new file over the
// bound file (under the lock of its directory, where one is held): its name
// must still name it (else Replaced) and its status must be the one it was
// bound with and copied at (else Changed: another program wrote to it, and
// the rename would lose that).
BoundState CheckBeforeReplacing(const BoundFile& b);

// Test hook: when set, CheckBeforeReplacing calls it first, as another
// program's write at that moment would come.
extern void (*BeforeReplacingHook)(const BoundFile& b);

// True when a process of effective user follower may follow the symbolic
// link of status link in the directory of status directory, as the
// kernel's protected-links rule allows: the link is the follower's, or the
// directory is not both sticky and writable by others, or the link's owner
// owns the directory.
bool MayFollowLink(const struct stat& link, const struct stat& directory, uid_t follower);

// True when the path leads through a link to an open descriptor
// (/dev/stdin, /dev/fd/N, /proc/PID/fd/N, or a name resolving through
// one): it names a descriptor, not a file.
bool ThroughDescriptorLink(const std::string& path);

// Opens a host directory for the steps that work in it, for reading where
// that is allowed; -1 with errno set on failure.
int OpenDirectory(const std::string& hostPath);

// A second descriptor of fd (close-on-exec); -1 for -1, or with errno set.
int Duplicate(int fd);

}  // namespace platform::dos
