/*
 * Works out each record's place in the tree from the links of the records before it. StartReader
 * resets the state; then each PlaceRecord call takes the place kept in Next and prepares the one
 * after it. Records must therefore be passed once each, in file order.
 */
#include "convert/record_reader.h"

#include <algorithm>

namespace convert {
namespace dos = platform::dos;

void StartReader(RecordReader& reader, const RecordLayout& layout, dos::File& file) {
  reader.Layout = &layout;
  // Rounds down: 250 bytes of 94-byte records count as 2, and the last 62 are not read.
  reader.Records = static_cast<std::int32_t>(dos::ByteSize(file) / layout.Size);
  reader.Read = 0;
  reader.Announced = true;
  reader.Next = RecordPlace{};
  reader.Pending.clear();
}

bool InTree(const RecordReader& reader) { return reader.Announced; }

bool ReadNextRecord(RecordReader& reader, dos::File& file, std::uint8_t* record,
                    RecordPlace& place) {
  if (reader.Read >= reader.Records || dos::Eof(file)) return false;
  dos::ReadRecord(file, record);
  PlaceRecord(reader, record, place);
  return true;
}

void PlaceRecord(RecordReader& reader, const std::uint8_t* record, RecordPlace& place) {
  ++reader.Read;
  if (!reader.Announced) {
    place = RecordPlace{reader.Read, 0, 0, false};
    return;
  }
  place = reader.Next;
  place.Number = reader.Read;
  // What follows: the first child's whole sequence, then the next sibling;
  // after a record that announces neither, the nearest pending sibling.
  const bool child = AnnouncesChild(record, *reader.Layout);
  const bool next = AnnouncesNext(record, *reader.Layout);
  if (child) {
    // The child's subtree comes first in the file, so the sibling's place waits on the stack. If
    // record 1 announces both, record 2 gets parent 1, depth 1; if 2 announces neither, record 3
    // gets parent 0, depth 0.
    if (next) reader.Pending.push_back({place.Parent, place.Depth});
    reader.Next = RecordPlace{0, place.Number, place.Depth + 1, true};
  } else if (next) {
    reader.Next = RecordPlace{0, place.Parent, place.Depth, true};
  } else if (!reader.Pending.empty()) {
    reader.Next = RecordPlace{0, reader.Pending.back().Parent, reader.Pending.back().Depth, true};
    reader.Pending.pop_back();
  } else {
    // With nothing pending the tree is complete, and later records get just a number.
    reader.Announced = false;
  }
}

TreeShape ReadTreeShape(const RecordLayout& layout, dos::File& file) {
  RecordReader reader;
  StartReader(reader, layout, file);
  TreeShape shape;
  shape.Records = reader.Records;
  GoodsRecord record;
  RecordPlace place;
  while (InTree(reader) && ReadNextRecord(reader, file, record.Bytes, place)) {
    if (place.Number == 1) shape.FirstHasParent = GetLink(record.Bytes, layout.ParentLink) != 0;
    ++shape.TreeRecords;
    if (place.Depth == 0) ++shape.TopLevel;
    shape.GreatestDepth = std::max(shape.GreatestDepth, place.Depth);
  }
  return shape;
}

}  // namespace convert
