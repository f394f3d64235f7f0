#pragma once
// New files made safely. A new file is made without a name in the
// directory it belongs in (O_TMPFILE), readable by its maker only, and gets
// its name only once complete and on disk. Where the file system refuses
// unnamed files it is made under a fresh hidden name (".NAME.$$$",
// ".NAME.$$$1", ...) created exclusively; a program that stops (a run-time
// error, Ctrl-Break, a signal) erases that name: the list of those names is
// the one state kept here, for the signal handler. Nothing that exists is
// ever opened, followed, overwritten or reused.
#include <sys/stat.h>
#include <sys/types.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/bound_file.h"
#include "platform/dos/files.h"

namespace platform::dos {

struct NewFile {
  File Out;                // open for writing records
  int Directory = -1;      // the directory it is made in, held open by the caller
                           // until the new file is named or discarded
  std::string HiddenBase;  // ".NAME.$$$" for the hidden names it may take
  std::string Hidden;      // its hidden name there; empty while unnamed
  dev_t Device = 0;        // the new file, once given another's attributes
  ino_t Inode = 0;         // (KeepAttributesOf, ReplaceBoundFile); 0 before
  // Made durable by the caller, with the whole file system at once (syncfs):
  // its data is written out before it is named, and the naming and the
  // replacement flush neither the file nor its directory. Unnamed files only.
  bool Deferred = false;
  // The directory's status just before the first change the new file made
  // to it (a hidden name, its name) and, once named, just after the last;
  // Changed tells whether it made any. A caller that remembers what the
  // directory holds can tell from them that nothing else changed it meanwhile.
  bool Changed = false;
  struct stat DirectoryBefore {};
  struct stat DirectoryAfter {};
  // The first hidden name found taken when the new file took one: a file
  // there, half made by a program that was killed (or one still making
  // it). Never erased by guess: a user's own file may bear such a name.
  std::string Leftover;
  // Made under a hidden name: the permission bits it ends with once named
  // (finalMode under the umask), unless given another file's.
  bool ModePending = false;
  mode_t FinalMode = 0;
};

// Test hook: when set, new files are made as on a file system that refuses
// unnamed files.
extern bool RefuseUnnamedFiles;

// Makes a new file in the directory open as directory (kept open by the
// caller until the file is named or discarded) for records of the given
// size; its hidden names are made of the name part of nameHint. A file
// made unnamed takes the permission bits of finalMode under the umask;
// one made under a hidden name takes 0600 until it is named, and those
// bits then.
// Returns a DOS error number.
int CreateNewFile(NewFile& n, int directory, std::string_view nameHint, std::uint32_t recordSize,
                  mode_t finalMode = 0600);

// Gives the new file (data on disk, then closed) the name in its directory,
// which must not exist (80 when it does), and puts the directory entry on
// disk. Returns a DOS error number; on failure the new file is discarded
// and errno tells why.
int NameNewFile(NewFile& n, const std::string& name);

// Gives the new file the owner (where the host allows) and mode of the
// bound file, puts it on disk, checks that the bound name still names the
// bound file, unchanged (CheckBeforeReplacing), and renames it over that
// name, then puts the directory on disk. Returns a DOS error number (2: the
// file was replaced or moved; 32: another program wrote to it meanwhile);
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

}  // namespace platform::dos
