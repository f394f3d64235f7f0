#pragma once
// Drives, the current directory and DOS paths over the host file system.
// Drive C is the host root and the only drive with a disk; its current
// directory is the process's working directory in DOS form. Every other
// drive letter answers as DOS does for a drive that is not there: error 15. A DOS path is
// resolved component by component against the DOS names of the host
// entries, letters compared without regard to case.
#include <string>
#include <string_view>

#include "platform/strings.h"

namespace platform::dos {

// The current (and default) drive: 3, drive C.
constexpr int kCurrentDrive = 3;

// The longest current directory DOS keeps, "C:\" included.
constexpr std::size_t kMaxCurrentDir = 64;

// The longest path text DOS takes.
constexpr std::size_t kMaxPath = 79;

// The current directory of a drive (0 = default, 1 = A, 3 = C) in DOS form,
// "C:\DATA" or "C:\" (a trailing backslash only at a root). False when it
// cannot be read: a drive without a disk, a working directory that was
// removed or whose DOS form is longer than 64 characters (or that lies in a
// directory the user may not list, so its DOS name cannot be known).
bool GetCurrentDir(int drive, String<80>& dir);

// Resolves a DOS path (absolute, relative to its drive's current directory,
// with "." and "..") to a host path, component by component against the
// DOS names. An unmatched last component names a host entry of that name in
// the case given, for a file being created. Returns a DOS error number:
// 15 for a drive other than C, 3 for a path that leads nowhere or is empty
// or longer than 79 characters, 4 when no file descriptor is free to read a
// directory with, 5 for a directory that may not be read.
int ResolvePath(std::string_view dosPath, std::string& hostPath);

// Resolves the directory part of a search ("C:\DATA\", "DATA\", "C:", or
// empty for the current directory); every component must exist.
int ResolveDirectory(std::string_view dosDir, std::string& hostPath);

// A DOS path cut where its directory part ends.
struct PathSplit {
  std::string_view Directory;  // with its last separator, or the drive ("C:") alone
  std::string_view Name;       // what follows
};

// Where the directory part of a DOS path ends.
enum class DirectoryEnd {
  // At the last "\" or "/", or, with neither, after a drive "X:": how the
  // DOS services read a path.
  AtSeparator,
  // At the last "\" or ":" ("/" is part of the name): how a file's name
  // and extension are taken from a path.
  AtBackslashOrColon,
  // At the last "\" alone: how the picker reads a typed path, whose drive
  // ("A:*.HHG") it takes apart itself.
  AtBackslash,
};

PathSplit SplitDirectory(std::string_view path, DirectoryEnd end);

}  // namespace platform::dos
