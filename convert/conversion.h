#pragma once
// Converting one chosen household goods file in place, in four steps that
// run in this order, each only when the one before gave true (BackupFile
// always goes on to WriteConverted); ConvertFile runs them:
//
//   Conversion c{&kPair103};  Assign(c.FileName, name);
//   ConvertFile(c);
//
// CheckFile binds the chosen name once to its host file; every later step
// works on that file and stops with a run-time error, touching nothing,
// when the name has come to mean another file. Every failure the user must
// know of goes to the conversion's message sink (by default ShowError on a
// cleared screen). The nodes of a conversion come from the heap above a
// mark taken by LoadFile and are released when LoadFile fails or
// WriteConverted ends.
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/file_services.h"
#include "convert/goods_node.h"
#include "convert/record_layout.h"
#include "platform/dos/dos.h"
#include "platform/dos/replace.h"
#include "platform/heap.h"
#include "platform/strings.h"

namespace convert {

// What one program converts: its source and target layouts and the end of
// its rejection message.
struct ConversionPair {
  const RecordLayout* Source;
  const RecordLayout* Target;
  std::string_view NotVersionText;
};

extern const ConversionPair kPair103;  // v1.01/1.02 to v1.03 (convert103)
extern const ConversionPair kPair104;  // v1.03 to v1.04 (convert104)

// Where the steps' messages go; each one waits until the user has seen it.
using MessageSink = void (*)(std::string_view message);

// The default sink: clears the screen and shows the message with ShowError.
void ShowOnClearScreen(std::string_view message);

// The state of the conversion of the file in hand. A caller sets Pair and
// FileName, and may set Show, bind Chosen itself (dos::BindHostPath) before
// CheckFile, and give the backup a host path of its own.
struct Conversion {
  const ConversionPair* Pair = nullptr;
  platform::String<80> FileName;    // the chosen name: in messages, and the backup's name
  std::string ShownName;            // the name messages show; empty: NAME.EXT of FileName
  MessageSink Show = ShowOnClearScreen;
  platform::dos::BoundFile Chosen;  // the chosen file; bound by CheckFile unless bound before
  std::string BackupHostPath;       // the backup's host path; empty: BackupName in the
                                    // current directory
  platform::dos::File Input;        // source-size records
  std::int32_t FileSize = 0;        // in bytes
  std::int32_t RecordsLoaded = 0;   // by LoadFile; the rest of the file's records are unread
  GoodsNode* Root = nullptr;        // the first top-level node; none for an empty file
  platform::String<80> BackupName;  // NAME.$HG, set by BackupFile
  CopyReport Backup{kBackupNotTried, 0};  // what BackupFile came to, and why
  platform::heap::Mark NodesMark = 0;
  bool HoldsNodes = false;
};

// How far ConvertFile went.
constexpr int kNotChecked = 0;  // CheckFile gave false
constexpr int kNotLoaded = 1;   // LoadFile gave false
constexpr int kConverted = 2;   // backed up (or the failure shown) and rewritten

// Shows the screen as it is, then runs the four steps.
int ConvertFile(Conversion& c);

// Binds FileName to its host file (unless Chosen is bound already), opens it
// and tests that its size is a whole number of source records. False: not
// openable (nothing shown) or rejected (message shown, input closed).
bool CheckFile(Conversion& c);

// Tests the first record (its ParentLink must be zero) and loads every
// record of the first record's sequence into nodes; closes the input. An
// empty file loads as an empty tree; a file that ends before a record that
// a link announces loads without it (the link is then written 0). False:
// rejected, or memory ran out (message shown; no node is kept, so a file is
// never converted in part). A file whose records go on after the sequence
// and whose size is also a whole number of records of another version is
// taken to be of that version: rejected with the same message as a wrong
// size.
bool LoadFile(Conversion& c);

// Copies the untouched file to NAME.$HG in the current directory (or to
// BackupHostPath, whose name the message then shows). An existing file of
// that name (in any letter case) is first moved to the first free NAME.$H1
// .. NAME.$H9; when that name is the chosen file itself, the backup takes
// the first free kept name instead (and BackupName, BackupHostPath say so).
// The rotation and the naming of the backup hold a lock on the directory,
// so programs converting there at once never move each other's backups.
// When all nine exist, or the copy fails, the " Unable to create backup:  "
// message is shown; Backup tells what happened. The backup exists whole and
// on disk, as private as the file, or not at all. The conversion goes on in
// every case.
void BackupFile(Conversion& c);

// Rewrites the chosen file from the tree in the target layout. The records
// go to a new file in the chosen file's directory that replaces it only
// once complete and on disk, so the file is never seen half-written, and
// only while its name still means the bound file (otherwise run-time error
// 2, nothing touched). Releases the nodes.
void WriteConverted(Conversion& c);

// Gives the conversion up: closes the input and releases the nodes.
void EndConversion(Conversion& c);

// The version a layout belongs to: "v1.01/1.02", "v1.03" or "v1.04".
std::string_view VersionOf(const RecordLayout& layout);

// True when the bound file is a whole file of the layout: a whole number of
// its records, the first without a parent, and a tree that reads every one.
// Shows nothing and keeps no node (a file too large for memory is not).
bool IsWholeFileOf(const platform::dos::BoundFile& file, const RecordLayout& layout);

// The one version other than the pair's source that the bound file is a
// whole file of; nullptr when none is, or more than one.
const RecordLayout* OtherVersionOf(const platform::dos::BoundFile& file, const ConversionPair& pair);

// The steps inside LoadFile and WriteConverted.

// False, with the message shown, when the first record's ParentLink is not
// zero; otherwise the input goes back to its first record.
bool CheckFirstRecord(Conversion& c);
// A new node from the heap, or nullptr after " Not enough memory to add
// record " has been shown: the largest free block is tested against the
// whole node (the source record and its links) before it is made.
GoodsNode* NewNode(const Conversion& c);
// Reads the sequence of one record into node (and new nodes for what it
// announces) in pre-order; false when a node could not be made. A loop: the
// nodes' parent links serve as its stack, so neither the depth of the tree
// nor the length of a sibling chain is limited by anything but memory.
bool LoadNode(Conversion& c, GoodsNode* node, GoodsNode* parent);
// Writes node and everything after it in pre-order, converted; a loop like
// LoadNode.
void WriteNode(const Conversion& c, platform::dos::File& out, const GoodsNode* node);

}  // namespace convert
