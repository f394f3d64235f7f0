#pragma once
// Host services beside the DOS ones for changing a chosen file safely.
//
// A bound file is the host file a name meant when it was bound: its real
// path (links followed) and its device and inode. Every later open, copy
// and replacement works on that file and refuses (error 2) once the path
// names another file, so a name that comes to mean another file meanwhile
// never leads to it.
//
// A new file is made without a name in the directory it belongs in
// (O_TMPFILE) and gets its name only once complete and on disk. Where the
// file system refuses unnamed files it is made under a fresh hidden name
// (".NAME.$$$", ".NAME.$$$1", ...) created exclusively; a program that
// stops (a run-time error, Ctrl-Break, a signal) erases that name. Nothing
// that exists is ever opened, followed, overwritten or reused.
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/files.h"

namespace platform::dos {

struct BoundFile {
  std::string HostPath;  // the real path, no symbolic link in it; empty until bound
  dev_t Device = 0;
  ino_t Inode = 0;
};

// Binds the file a DOS path names now (through a symbolic link, the file it
// leads to). Returns a DOS error number.
int BindDosPath(BoundFile& b, std::string_view dosPath);
// Binds the file a host path names now. Returns a DOS error number.
int BindHostPath(BoundFile& b, std::string_view hostPath);
bool IsBound(const BoundFile& b);
// True when the bound path still names the bound file.
bool StillBound(const BoundFile& b);
// Opens the bound file as OpenExisting does; 2 when its path now names
// another file or none.
int OpenBound(File& f, const BoundFile& b, std::uint32_t recordSize);

// The directory part of a host path (up to its last "/", "/" for the root)
// and the name after it.
std::string HostDirectoryOf(std::string_view hostPath);
std::string_view HostNameOf(std::string_view hostPath);

struct NewFile {
  File Out;               // open for writing records
  std::string Directory;  // the host directory it is made in
  std::string HiddenBase; // ".NAME.$$$" for the hidden names it may take
  std::string Hidden;     // its hidden name's host path; empty while unnamed
};

// Test hook: when set, new files are made as on a file system that refuses
// unnamed files.
extern bool RefuseUnnamedFiles;

// Makes a new file in directory for records of the given size; its hidden
// names are made of the name part of nameHint. Returns a DOS error number.
int CreateNewFile(NewFile& n, const std::string& directory, std::string_view nameHint,
                  std::uint32_t recordSize);

// Gives the new file (data on disk, then closed) the host path, which must
// not exist (80 when it does), and puts the directory entry on disk.
// Returns a DOS error number; on failure the new file is discarded.
int NameNewFile(NewFile& n, const std::string& hostPath);

// Gives the new file the owner (where the host allows) and mode of the
// bound file, puts it on disk, checks that the bound path still names the
// bound file and renames it over that path, then puts the directory on
// disk. Returns a DOS error number (2: the file was replaced or moved);
// on failure the new file is discarded and the bound file is untouched.
int ReplaceBoundFile(NewFile& n, const BoundFile& target);

// Closes the new file and erases its hidden name, if any.
void DiscardNewFile(NewFile& n);

// Renames from to to, failing (80) when to exists; nothing is overwritten.
// Returns a DOS error number.
int RenameExclusive(const std::string& from, const std::string& to);

}  // namespace platform::dos
