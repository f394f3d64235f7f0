#pragma once
// What the conversion of one file came to. The steps fill it in; the
// callers decide from it, and the messages the steps show are only shown.
#include <cstdint>

namespace convert {

// How far ConvertFile went.
constexpr int kNotChecked = 0;  // CheckFile gave false
constexpr int kNotLoaded = 1;   // LoadFile gave false
constexpr int kConverted = 2;   // backed up (or the failure shown) and rewritten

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
  NotTried,      // the conversion did not get so far
  Made,          // the backup exists whole and on disk
  NoFreeName,    // NAME.$H1 .. NAME.$H9 all exist, or the name could not be had
  IsChosenFile,  // the backup's name is the chosen file itself
  CannotCreate,  // the backup could not be created
  ShortCopy,     // the backup took fewer bytes than the file has
};

struct Outcome {
  int Reached = kNotChecked;
  Refusal Refused = Refusal::None;
  int OpenError = 0;                // the DOS error when NotOpened
  std::int32_t RecordsLoaded = 0;   // by LoadFile; the rest of the file's records are unread
  std::int32_t Records = 0;         // the file's size in source records
  std::int32_t OutOfMemoryAt = 0;   // the number (from 1) of the record that found no memory
  BackupResult Backup = BackupResult::NotTried;
  int BackupErrno = 0;              // the host's error of the failed backup, when known
  int RunTimeError = 0;             // the run-time error that ended the conversion, if any
};

}  // namespace convert
