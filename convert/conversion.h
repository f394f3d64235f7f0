#pragma once
// Converting one chosen household goods file in place, in four steps that
// run in this order, each only when the one before gave true (BackupFile
// always goes on to WriteConverted); ConvertFile runs them:
//
//   Conversion c{&pair};  Assign(c.FileName, name);
//   const Outcome outcome = ConvertFile(c);
//
// CheckFile binds the chosen name once to its host file; every later step
// works on that file and stops with a run-time error, touching nothing,
// when the name has come to mean another file. Each step notes what it came
// to in the conversion's Result; every failure the user must know of is
// also shown through the conversion's message sink (by default ShowError on
// a cleared screen), which only shows it. The nodes of a conversion come from the heap above a
// mark taken by LoadFile and are released when LoadFile fails or
// WriteConverted ends.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "convert/backup_names.h"
#include "convert/file_services.h"
#include "convert/goods_node.h"
#include "convert/outcome.h"
#include "convert/record_layout.h"
#include "platform/dos/bound_file.h"
#include "platform/dos/dos.h"
#include "platform/heap.h"
#include "platform/strings.h"

namespace convert {

// What one program converts: its source and target layouts.
struct ConversionPair {
  const RecordLayout* Source;
  const RecordLayout* Target;
};

// The pair of the program that converts into the version of the number:
// the version before it and that version; both nullptr when there is none.
constexpr ConversionPair PairInto(int number) {
  for (std::size_t i = 1; i < kFileVersionCount; ++i) {
    if (kFileVersions[i].Number == number) {
      return {&kFileVersions[i - 1].Layout, &kFileVersions[i].Layout};
    }
  }
  return {nullptr, nullptr};
}

// True when PairInto(number) is a pair of the table: number names a version
// that has one before it.
constexpr bool HasPairInto(int number) {
  for (std::size_t i = 1; i < kFileVersionCount; ++i) {
    if (kFileVersions[i].Number == number) return true;
  }
  return false;
}

// The end of the rejection message of a file that is not of the pair's
// source version: " is not a v1.01/1.02 file ".
std::string NotVersionText(const ConversionPair& pair);

// Where the steps' messages go; each one waits until the user has seen it.
// An empty sink shows nothing.
using MessageSink = std::function<void(std::string_view message)>;

// The message shown when memory runs out while a file is loaded.
constexpr std::string_view kNoMemoryMessage = " Not enough memory to add record ";

// The default sink: clears the screen and shows the message with ShowError.
void ShowOnClearScreen(std::string_view message);

// What a conversion does about the backup: show a failure and convert all
// the same (the full-screen program), convert only with a whole backup (the
// failure is only noted, for the caller to tell), or make none.
enum class BackupRule : std::uint8_t { ShowAndGoOn, Required, None };

// The state of the conversion of the file in hand. A caller sets Pair and
// FileName, and may set Show, bind Chosen itself (dos::BindHostPath) before
// CheckFile, and give the backup a host path of its own.
struct Conversion {
  const ConversionPair* Pair = nullptr;
  platform::String<80> FileName;  // the chosen name: in messages, and the backup's name
  std::string ShownName;          // the name messages show; empty: NAME.EXT of FileName
  MessageSink Show = ShowOnClearScreen;
  platform::dos::BoundFile Chosen;  // the chosen file; bound by CheckFile unless bound before
  std::string BackupHostPath;       // the backup's host path; empty: BackupName in the
                                    // current directory
  BackupRule Backup = BackupRule::ShowAndGoOn;
  int InputFd = -1;                             // >= 0: the bound file, held open by the caller for
                                                // reading; the steps read it through copies of this
                                                // descriptor and never open the file by its name
  std::string OutputHostPath;                   // not empty: the converted file goes to this new
                                                // file, or replaces Output when bound; the chosen
                                                // file is left as it is
  platform::dos::BoundFile Output;              // the existing file OutputHostPath named, if any
  int OutputFd = -1;                            // >= 0: the converted file is written to it
  bool HoldStopSignals = false;                 // the stop signals are held from just before the
                                                // rename that puts the converted file in place; the
                                                // caller releases them
  platform::dos::File Input;                    // source-size records
  std::int32_t FileSize = 0;                    // in bytes
  Outcome Result;                               // what the steps came to so far
  GoodsNode* Root = nullptr;                    // the first top-level node; none for an empty file
  platform::String<80> BackupName;              // NAME.$HG, set by BackupFile
  CopyReport BackupReport{kBackupNotTried, 0};  // what BackupFile came to, and why
  platform::heap::Mark NodesMark = 0;
  bool HoldsNodes = false;
  platform::dos::OwnedFd BackupDirectory;  // the backup's directory, once opened
  BackupNames* KnownBackups = nullptr;     // the caller's memory of backup names; none: OwnBackups
  BackupNames OwnBackups;
  platform::dos::OwnedFd BackupLock;  // the backup's directory locked from the backup until the
                                      // conversion ends
};

// Shows the screen as it is, then runs the four steps; gives the Result.
// While run-time errors are trapped (platform::TrapRunErrors) a trapped
// error stops the steps where it came, before anything is put in place, and
// goes into the Result with the step it came in.
Outcome ConvertFile(Conversion& c);

// Binds FileName to its host file (unless Chosen is bound already), opens it
// and tests that its size is a whole number of source records. False: not
// openable (nothing shown; NotOpened) or rejected (message shown, input
// closed; WrongSize).
bool CheckFile(Conversion& c);

// Tests the first record (its ParentLink must be zero: HasParent) and loads every
// record of the first record's sequence into nodes; closes the input. An
// empty file loads as an empty tree; a file that ends before a record that
// a link announces loads without it (the link is then written 0). False:
// rejected, or memory ran out (message shown, OutOfMemory; no node is kept,
// so a file is never converted in part). A file whose records go on after
// the sequence and whose size is also a whole number of records of another
// version is taken to be of that version: rejected with the same message as
// a wrong size (OtherVersion).
bool LoadFile(Conversion& c);

// Copies the untouched file to NAME.$HG in the current directory (or to
// BackupHostPath, whose name the message then shows). An existing file of
// that name (in any letter case) is first moved to the first free NAME.$H1
// .. NAME.$H9; when that name is the chosen file itself, the backup takes
// the first free kept name instead (and BackupName, BackupHostPath say so).
// The rotation and the naming of the backup hold a lock on the directory,
// so programs converting there at once never move each other's backups.
// When all nine exist, or the copy fails, the " Unable to create backup:  "
// message is shown; BackupReport tells what happened. The backup exists whole and
// on disk, as private as the file, or not at all. The conversion goes on in
// every case.
// Gives (and notes in Result) what became of the backup.
BackupResult BackupFile(Conversion& c);

// Rewrites the chosen file from the tree in the target layout (or writes
// it to the output the conversion names). The records
// go to a new file in the chosen file's directory that replaces it only
// once complete and on disk, so the file is never seen half-written, and
// only while its name still means the bound file (otherwise run-time error
// 2, nothing touched). Releases the nodes.
void WriteConverted(Conversion& c);

// Gives the conversion up: closes the input and releases the nodes.
void EndConversion(Conversion& c);

// The name of the version a layout belongs to ("v1.01/1.02"); empty for a
// layout that is not in the table of versions.
std::string_view VersionOf(const RecordLayout& layout);

// True when the bound file is a whole file of the layout: a whole number of
// its records, the first without a parent, and a tree that reads every one.
// Shows nothing and keeps no node (a file too large for memory is not).
// With inputFd >= 0 it reads through copies of that descriptor of the file.
bool IsWholeFileOf(const platform::dos::BoundFile& file, const RecordLayout& layout,
                   int inputFd = -1);

// The one version other than the pair's source that the bound file is a
// whole file of; nullptr when none is, or more than one.
const RecordLayout* OtherVersionOf(const platform::dos::BoundFile& file, const ConversionPair& pair,
                                   int inputFd = -1);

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
// Writes node and everything after it in pre-order, converted; a loop like
// LoadNode.
void WriteNode(const Conversion& c, platform::dos::File& out, const GoodsNode* node);

}  // namespace convert
