#pragma once
// What a backup is: NAME.$HG, and the older backups kept as NAME.$H1 ..
// NAME.$H9, each in any letter case; the rotation that moves an existing
// backup to the first free kept name; and the memory of a directory's
// backup names that a run over many files of one directory keeps.
#include <sys/stat.h>
#include <sys/types.h>
#include <time.h>

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/dos/bound_file.h"
#include "platform/dos/new_file.h"

namespace convert {

// The backup of a file named by its host path: beside it, its host name
// with the last extension replaced by .$HG, or .$HG added to a name
// without one (a leading dot starts no extension).
std::string BackupPathFor(std::string_view path);

// True for NAME.$HG and NAME.$H1 .. NAME.$H9, in any letter case.
bool IsBackupName(std::string_view name);

// The ten names of the backups whose newest is backupName (NAME.$HG): it,
// then NAME.$H1 .. NAME.$H9.
std::vector<std::string> BackupNamesOf(std::string_view backupName);

// The backup names of one directory as they were last read.
//
// Valid rule: while Valid is true, Names are the backup names of the
// directory of Device and Inode for as long as that directory shows the
// modification time, change time and size noted here. A change the owner
// makes there itself is noted (NoteNewFile, and the rotation) with the
// directory's status just before and just after it: when the status before
// is the one noted, nothing else changed the directory meanwhile and the
// memory stays valid with the change applied. Any other difference, and the
// directory is read again at the next look. One memory serves one directory
// at a time; a run keeps it for all its files and passes it to each
// conversion, so 10,000 files of one directory read it once, not 10,000
// times.
struct BackupNames {
  bool Valid = false;
  dev_t Device = 0;
  ino_t Inode = 0;
  struct timespec Modified {};
  struct timespec Changed {};
  off_t Size = 0;
  // By the upper-case form of all but the last letter (NAME.$H), so the ten
  // names of one file's backups are found at one look.
  std::unordered_multimap<std::string, std::string> Names;
};

// For each of names (the names of one file's backups, BackupNamesOf), the
// entry of the directory open as directory whose name is equal to it
// ignoring ASCII case (the name itself when it exists), or "" for none.
// Reads the directory when the memory does not show it.
std::vector<std::string> FindBackupEntries(BackupNames& known, int directory,
                                           const std::vector<std::string>& names);

// Notes what a new file did to its directory: named added there when made,
// otherwise nothing known (the directory is read again at the next look).
void NoteNewFile(BackupNames& known, const platform::dos::NewFile& n, std::string_view added,
                 bool made);

// Makes room in the directory for the backup of the chosen file at name
// (NAME.$HG): an entry of that name in any letter case moves to the first
// free kept name NAME.$H1 .. NAME.$H9 (free: no entry of that name in any
// case), so no earlier backup is ever overwritten. The chosen file itself
// (a backup chosen for conversion, or another name of it) keeps its name,
// and its backup takes the first free kept name instead. Gives the name
// the backup is to take; empty when none is free.
std::string FreeBackupName(BackupNames& known, int directory, const std::string& name,
                           const platform::dos::BoundFile& chosen);

}  // namespace convert
