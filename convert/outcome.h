#pragma once
// What the conversion of one file came to. The steps fill it in; the
// callers decide from it, and the messages the steps show are only shown.
#include <sys/types.h>

#include <cstdint>
#include <string>

#include "convert/record_layout.h"

namespace convert {

// How far ConvertFile went.
constexpr int kNotChecked = 0;  // CheckFile gave false
constexpr int kNotLoaded = 1;   // LoadFile gave false
constexpr int kNotWritten = 2;  // loaded, but stopped before or in the rewrite: a backup that
                                // had to be made was not, or a trapped run-time error
constexpr int kConverted = 3;   // backed up (or the failure shown) and rewritten

// Why the steps would not convert the file.
enum class Refusal : std::uint8_t {
  None,
  NotOpened,     // the name could not be bound or the file opened (nothing shown)
  WrongSize,     // not a whole number of source records
  HasParent,     // the first record's ParentLink is not zero
  OtherVersion,  // records go on after the tree and the size fits another version
  OutOfMemory,   // a node could not be made
};

// What became of the backup.
enum class BackupResult : std::uint8_t {
  NotTried,       // the conversion did not get so far
  Made,           // the backup exists whole and on disk
  NoFreeName,     // NAME.$H1 .. NAME.$H9 all exist, or the name could not be had
  CannotCreate,   // the backup could not be created
  ShortCopy,      // the backup took fewer bytes than the file has
  SourceChanged,  // the file's size or time changed while it was copied: the copy is erased
  Locked,         // another program held the directory's lock past the wait, or the wait
                  // was given up: nothing was made and the file is not converted
};

// The step a trapped run-time error came in.
enum class Step : std::uint8_t { None, Check, Load, Backup, Write };

struct Outcome {
  int Reached = kNotChecked;
  Refusal Refused = Refusal::None;
  int OpenError = 0;               // the DOS error when NotOpened
  int OpenErrno = 0;               // the host's error behind it, when one was set
  std::int32_t RecordsLoaded = 0;  // by LoadFile; the rest of the file's records are unread
  std::int32_t Records = 0;        // the file's size in source records
  std::int64_t FileSize = 0;       // in bytes, as CheckFile found it
  std::int32_t OutOfMemoryAt = 0;  // the number (from 1) of the record that found no memory
  BackupResult Backup = BackupResult::NotTried;
  int BackupErrno = 0;     // the host's error of the failed backup, when known
  std::string BackupName;  // the name the backup took (a kept name when the file
                           // itself has the backup's name); set by BackupFile
  struct {
    dev_t Device = 0;
    ino_t Inode = 0;
  } BackupMade;                                // the backup made, when known
  const RecordLayout* OtherVersion = nullptr;  // asked for (TellOtherVersion): the one other
                                               // version a refused file is a whole file of
  int RunTimeError = 0;           // the run-time error that ended the conversion, if any
  int RunTimeErrno = 0;           // the host's error behind it, when one was set
  Step RunTimeStep = Step::None;  // the step it came in
  bool FileReplaced = false;      // the chosen name came to mean another file meanwhile
  bool LockTimedOut = false;      // another program held the directory's lock for the whole wait
  std::string Leftover;           // the host path of a half-made file found where a new file of the
                                  // conversion was made, left by a program that was killed
  bool FileChanged = false;       // another program wrote to the file replaced right before the
                                  // rename: it is left as that program left it
  struct {
    dev_t Device = 0;
    ino_t Inode = 0;
  } Written;  // the file that took the chosen name, when known
};

// The run-time error noted while errors are trapped, if any, into the
// outcome with the step it came in, and forgotten; true when there was one.
// The one place a trapped error is taken.
bool TakeTrappedError(Outcome& outcome, Step step);

}  // namespace convert
