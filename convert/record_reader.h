#pragma once
// The one reader of a file's records in pre-order: it reads them one at a
// time and tells each one's number, parent and depth, or that it lies after
// the tree. What follows a record is decided here and nowhere else: the
// converters' loader and the dump both read through it.
//
//   RecordReader reader;  StartReader(reader, layout, file);
//   RecordPlace place;
//   while (InTree(reader) && ReadNextRecord(reader, file, record, place)) ...
//
// It keeps only the ancestors whose next sibling is still to come, never the
// records themselves, so a file of any length is read in little memory.
#include <cstdint>
#include <vector>

#include "convert/record_layout.h"
#include "platform/dos/files.h"

namespace convert {

// Where a record lies in its file.
struct RecordPlace {
  std::int32_t Number = 0;  // in the file, from 1
  std::int32_t Parent = 0;  // the parent's number; 0 for a top-level record
  std::int32_t Depth = 0;   // 0 for a top-level record
  bool InTree = true;       // false after the tree (Parent and Depth then 0)
};

// An ancestor whose record announced a next sibling still to be read: the
// sibling's parent and depth.
struct PendingSibling {
  std::int32_t Parent;
  std::int32_t Depth;
};

struct RecordReader {
  const RecordLayout* Layout = nullptr;
  std::int32_t Records = 0;  // the whole records of the file
  std::int32_t Read = 0;     // the records read so far
  bool Announced = true;     // the next record belongs to the tree
  RecordPlace Next;          // where the announced record hangs
  std::vector<PendingSibling> Pending;
};

// Starts reading the file, open at its first record, as records of the
// layout (the file's record size is the layout's).
void StartReader(RecordReader& reader, const RecordLayout& layout, platform::dos::File& file);

// True while the next record of the file belongs to the tree: the first
// record, and every record that the records before it announce.
bool InTree(const RecordReader& reader);

// Reads the next record into record (the layout's size) and tells its
// place; false, reading nothing, at the end of the file or when only a part
// of a record is left.
bool ReadNextRecord(RecordReader& reader, platform::dos::File& file, std::uint8_t* record,
                    RecordPlace& place);

// The same for a record the caller has read itself, the next one of the
// file: counts it and tells its place.
void PlaceRecord(RecordReader& reader, const std::uint8_t* record, RecordPlace& place);

// The whole records of the file not read yet.
inline std::int32_t RecordsLeft(const RecordReader& reader) { return reader.Records - reader.Read; }

// What one reading of a whole file as a layout found.
struct TreeShape {
  std::int32_t Records = 0;  // whole records in the file
  std::int32_t TreeRecords = 0;
  std::int32_t TopLevel = 0;
  std::int32_t GreatestDepth = 0;
  bool FirstHasParent = false;  // the first record's ParentLink is not zero
};

// Reads the file, open at its first record, through to its end as records
// of the layout and tells the shape of its tree.
TreeShape ReadTreeShape(const RecordLayout& layout, platform::dos::File& file);

}  // namespace convert
