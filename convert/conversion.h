#pragma once
// Converting one chosen household goods file in place, in four steps that
// the main program calls in this order, each only when the one before gave
// true (BackupFile always goes on to WriteConverted):
//
//   Conversion c{&kPair103};  Assign(c.FileName, name);
//   if (CheckFile(c) && LoadFile(c)) { BackupFile(c); WriteConverted(c); }
//
// Every failure the user must know of is shown with ShowError on a cleared
// screen. The nodes of a conversion come from the heap above a mark taken
// by LoadFile and are released when LoadFile fails or WriteConverted ends.
#include <cstdint>
#include <string_view>

#include "convert/goods_node.h"
#include "convert/record_layout.h"
#include "platform/dos/dos.h"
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

// The state of the conversion of the file in hand.
struct Conversion {
  const ConversionPair* Pair = nullptr;
  platform::String<80> FileName;  // as the picker gave it
  platform::dos::File Input;      // source-size records
  std::int32_t FileSize = 0;      // in bytes
  GoodsNode* Root = nullptr;      // the first top-level node; none for an empty file
  platform::String<80> BackupName;
  platform::heap::Mark NodesMark = 0;
  bool HoldsNodes = false;
};

// Opens FileName and tests that its size is a whole number of source
// records. False: not openable (nothing shown) or rejected (message shown,
// input closed).
bool CheckFile(Conversion& c);

// Tests the first record (its ParentLink must be zero) and loads every
// record of the first record's sequence into nodes; closes the input. An
// empty file loads as an empty tree; a file that ends before a record that
// a link announces loads without it (the link is then written 0). False:
// rejected, or memory ran out (message shown; no node is kept, so a file is
// never converted in part).
bool LoadFile(Conversion& c);

// Copies the untouched file to NAME.$HG in the current directory. An
// existing file of that name is first moved to the first free NAME.$H1 ..
// NAME.$H9; when all nine exist, or the copy fails, the " Unable to create
// backup:  " message is shown. The conversion goes on in every case.
void BackupFile(Conversion& c);

// Rewrites FileName from the tree in the target layout. The records go to
// a hidden file beside it that replaces it only once complete and on disk,
// so the file is never seen half-written. Releases the nodes.
void WriteConverted(Conversion& c);

// Gives the conversion up: closes the input and releases the nodes.
void EndConversion(Conversion& c);

// The steps inside LoadFile and WriteConverted.

// False, with the message shown, when the first record's ParentLink is not
// zero; otherwise the input is opened again at its first record.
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
