#pragma once
// The four steps of a conversion and the working state they share, which
// belongs to the conversion alone: ConvertFile makes it from the request
// and runs the steps on it. The nodes of a conversion come from the heap
// above a mark taken by LoadFile and are released when LoadFile fails or
// WriteConverted ends.
#include <cstdint>
#include <string>

#include "convert/backup_names.h"
#include "convert/conversion.h"
#include "convert/file_services.h"
#include "convert/goods_node.h"
#include "convert/outcome.h"
#include "platform/dos/bound_file.h"
#include "platform/dos/files.h"
#include "platform/dos/new_file.h"
#include "platform/heap.h"
#include "platform/strings.h"

namespace convert {

struct Conversion {
  explicit Conversion(const ConversionRequest& request);
  Conversion(const Conversion&) = delete;
  Conversion& operator=(const Conversion&) = delete;

  const ConversionRequest& Request;
  platform::dos::BoundFile OwnBinding;  // the chosen file, when the request binds none
  platform::dos::BoundFile* Chosen;     // the request's binding, or OwnBinding
  platform::dos::File Input;            // source-size records
  std::int32_t FileSize = 0;            // in bytes
  Outcome Result;                       // what the steps came to so far
  GoodsNode* Root = nullptr;            // the first top-level node; none for an empty file
  platform::String<80> BackupName;      // NAME.$HG, or the kept name it took; set by BackupFile
  std::string BackupHostPath;           // the request's, or the kept name there
  CopyReport BackupReport{kBackupNotTried, 0};  // what BackupFile came to, and why
  platform::heap::Mark NodesMark = 0;
  bool HoldsNodes = false;
  platform::dos::OwnedFd BackupDirectory;  // the backup's directory, once opened
  BackupNames OwnBackups;                  // when the request brings no memory of them
  platform::dos::OwnedFd BackupLock;       // the backup's directory, locked from the backup
                                           // until the conversion ends or a message is shown
  bool LockLetGo = false;                  // the lock let go for a message, to be taken
                                           // again before the rewrite
  bool LockLost = false;                   // not taken again: the rewrite was given up
  // A staged conversion (the request's Stage): its backup and converted
  // file, written whole but unnamed and not flushed, until a batch names them.
  platform::dos::NewFile StagedBackup;
  platform::dos::NewFile StagedConverted;
  bool Staged = false;  // both are made and wait for the batch
};

// The phases of a conversion in a batch, for a request with Stage set. The
// batch makes its files durable at once (syncfs) between the phases.
//
// The four steps, with the backup and the converted file written whole as
// unnamed files, neither flushed nor named: Staged tells that they wait.
void StageConversion(Conversion& c);
// Names the staged backup as BackupFile would (the rotation, the names
// decided now), the caller holding the directory's lock; the name is made
// durable by the caller. False: the conversion is given up (Result tells).
bool NameStagedBackup(Conversion& c);
// Puts the staged converted file in place as WriteConverted would, with its
// checks right before the rename; the caller holds the stop signals and
// makes the rename durable. False: the conversion is given up.
bool PutStagedInPlace(Conversion& c);
// Gives a staged conversion up: its unnamed files go.
void DropStaged(Conversion& c);

// Binds the chosen name to its host file (unless the request brings one),
// opens it and tests that its size is a whole number of source records.
// False: not openable (nothing shown; NotOpened) or rejected (message
// shown, input closed; WrongSize).
bool CheckFile(Conversion& c);

// Tests the first record (its ParentLink must be zero: HasParent) and loads
// every record of the first record's sequence into nodes; closes the input.
// An empty file loads as an empty tree; a file that ends before a record
// that a link announces loads without it (the link is then written 0).
// False: rejected, or memory ran out (message shown, OutOfMemory; no node
// is kept, so a file is never converted in part). A file whose records go
// on after the sequence and whose size is also a whole number of records of
// another version is taken to be of that version: rejected with the same
// message as a wrong size (OtherVersion).
bool LoadFile(Conversion& c);

// Copies the untouched file to NAME.$HG in the current directory (or to
// the request's backup path, whose name the message then shows). An
// existing file of that name (in any letter case) is first moved to the
// first free NAME.$H1 .. NAME.$H9; when that name is the chosen file
// itself, the backup takes the first free kept name instead. The rotation
// and the naming of the backup hold a lock on the directory, so programs
// converting there at once never move each other's backups; it is taken
// without blocking, and a lock another program holds is waited for as the
// request's Wait says: when the wait ends without it, nothing is made and
// the file is not converted (Locked). A message shown lets the lock go. When all nine
// exist, or the copy fails, the " Unable to create backup:  " message is
// shown. The backup exists whole and on disk, as private as the file, or
// not at all. The conversion goes on in every case. Gives (and notes in
// Result) what became of the backup.
BackupResult BackupFile(Conversion& c);

// Rewrites the chosen file from the tree in the target layout (or writes
// it to the request's target). The records go to a new file in the target's
// directory that replaces it only once complete and on disk, so the file is
// never seen half-written, and only while its name still means the bound
// file (otherwise run-time error 2, nothing touched). Releases the nodes.
void WriteConverted(Conversion& c);

// Gives the conversion up: closes the input, releases the nodes and lets
// the backup's directory go.
void EndConversion(Conversion& c);

// The steps inside LoadFile and WriteConverted.

// False, with the message shown, when the first record's ParentLink is not
// zero; otherwise the input goes back to its first record.
bool CheckFirstRecord(Conversion& c);
// A new node from the heap, or nullptr after kNoMemoryMessage has been
// shown (OutOfMemory at the record it was for): the largest free block is
// tested against the whole node (the source record and its links) before
// it is made.
GoodsNode* NewNode(Conversion& c);
// Reads the sequence of one record into node (and new nodes for what it
// announces) in pre-order, through the record reader, from the input at its
// first record; false when a node could not be made. A loop, so neither the
// depth of the tree nor the length of a sibling chain is limited by
// anything but memory.
bool LoadNode(Conversion& c, GoodsNode* node, GoodsNode* parent);
// Writes node and everything after it in pre-order, converted.
void WriteNode(const Conversion& c, platform::dos::File& out, const GoodsNode* node);

}  // namespace convert
