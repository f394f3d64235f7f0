#pragma once
// Host services beside the DOS ones for changing a chosen file safely.
//
// A bound file is the host file a name meant when it was bound: its
// directory, opened once (reached by the real path without following any
// link, and checked to hold the file), its name there, and its device and
// inode. Every later open, copy and replacement works relative to that
// directory and refuses (error 2) once the name there means another file,
// so neither a name nor a directory that comes to mean another one
// meanwhile ever leads to it.
//
// A new file is made without a name in the directory it belongs in
// (O_TMPFILE), readable by its maker only, and gets its name only once
// complete and on disk. Where the file system refuses unnamed files it is
// made under a fresh hidden name (".NAME.$$$", ".NAME.$$$1", ...) created
// exclusively; a program that stops (a run-time error, Ctrl-Break, a
// signal) erases that name. Nothing that exists is ever opened, followed,
// overwritten or reused.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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
  bool Plain = false;  // Directory is the path's directory part, reached without a link
  OwnedFd Opened;      // the file, opened once by OpenBound; -1 before
  OwnedFd Lock;        // the backup's directory locked (LockDirectory) from the
                       // backup until the binding ends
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
// A second binding of the same file, with descriptors of its own (the file
// not yet opened, no lock).
BoundFile SameBinding(const BoundFile& b);
// The directory of the name the file was bound by.
int NamedDirectoryOf(const BoundFile& b);
// True when the bound name still names the bound file.
bool StillBound(const BoundFile& b);
// Opens the bound file as OpenExistingAt does, once: every later open of
// the binding shares that open file, from its first byte. 2 when its name
// now names another file or none.
int OpenBound(File& f, BoundFile& b, std::uint32_t recordSize);

// Opens a host directory for the steps that work in it, for reading where
// that is allowed; -1 with errno set on failure.
int OpenDirectory(const std::string& hostPath);

struct NewFile {
  File Out;                // open for writing records
  int Directory = -1;      // the directory it is made in, held open by the caller
                           // until the new file is named or discarded
  std::string HiddenBase;  // ".NAME.$$$" for the hidden names it may take
  std::string Hidden;      // its hidden name there; empty while unnamed
  dev_t Device = 0;        // the new file, once given another's attributes
  ino_t Inode = 0;         // (KeepAttributesOf, ReplaceBoundFile); 0 before
};

// Test hook: when set, new files are made as on a file system that refuses
// unnamed files.
extern bool RefuseUnnamedFiles;

// Makes a new file in the directory open as directory (kept open by the
// caller until the file is named or discarded) for records of the given
// size; its hidden names are made of the name part of nameHint. A file
// made unnamed takes the permission bits of finalMode under the umask;
// one made under a hidden name takes 0600 until it is given its own.
// Returns a DOS error number.
int CreateNewFile(NewFile& n, int directory, std::string_view nameHint, std::uint32_t recordSize,
                  mode_t finalMode = 0600);
// The same, only ever unnamed: fails where the file system refuses that.
int CreateUnnamedFile(NewFile& n, int directory, std::uint32_t recordSize, mode_t finalMode);

// Gives the new file (data on disk, then closed) the name in its directory,
// which must not exist (80 when it does), and puts the directory entry on
// disk. Returns a DOS error number; on failure the new file is discarded
// and errno tells why.
int NameNewFile(NewFile& n, const std::string& name);

// Gives the new file the owner (where the host allows) and mode of the
// bound file, puts it on disk, checks that the bound name still names the
// bound file and renames it over that name, then puts the directory on
// disk. Returns a DOS error number (2: the file was replaced or moved);
// on failure the new file is discarded and the bound file is untouched.
int ReplaceBoundFile(NewFile& n, const BoundFile& target);

// Closes the new file and erases its hidden name, if any.
void DiscardNewFile(NewFile& n);

// Makes the new file as private as the file of status st, as cp -p does:
// its permission bits without the set-id ones, its owner and group where
// they may be given (a group that cannot be given gets no access), its
// access and modification times.
void KeepAttributesOf(NewFile& n, const struct stat& st);

// Renames from to to in the directory, failing (80) when to exists;
// nothing is overwritten. Returns a DOS error number.
int RenameExclusiveAt(int directory, const std::string& from, const std::string& to);

// An exclusive lock on a directory (flock), for programs that rotate names
// in it: a descriptor that holds it until it and every other descriptor of
// the same open directory are closed. Waits for another holder; -1 when the
// directory cannot be read (then there is no lock).
int LockDirectory(int directory);
// Lets the lock LockDirectory took last go (flock LOCK_UN) and keeps its
// open for the next lock of the same directory; any other lock is closed.
void UnlockDirectory(OwnedFd& lock);

// For each of names, backup names all (NAME.$HG, NAME.$H1 .. NAME.$H9), the
// entry of the directory whose name is equal to it ignoring ASCII case (the
// name itself when it exists), or "" for none. The directory's backup names
// are read once and kept while it shows no change but the program's own.
std::vector<std::string> BackupEntriesNamed(int directory, const std::vector<std::string>& names);

}  // namespace platform::dos
