#pragma once
// The household goods file made from the input's records, one at a time in
// the input's order, which is pre-order: each record is written as the
// converters write it (convert::ConvertRecordInto), with the links it has
// so far, and a link that a later record brings (a first child, a next
// sibling) is set in the record already written. Only the records open on
// the path, the record numbers seen (a bit each) and the block being
// filled are held; a file with no descriptor to go to is held whole
// (its record size a record).
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "convert/record_layout.h"
#include "program/make/input_record.h"

namespace make {

// A record on the path from the top level to the record last added.
struct OpenRecord {
  std::int32_t Number;
  std::int64_t Line;  // where the input gives it
  std::uint64_t At;   // its offset in the file
  bool Marker;        // it carries the child marker
};

struct MadeFile {
  const convert::RecordLayout* Layout = nullptr;
  std::size_t BlockBytes = 0;                     // a whole number of records
  std::vector<std::vector<std::uint8_t>> Blocks;  // those written out are empty
  int Fd = -1;                                    // >= 0: full blocks go to it
  std::vector<OpenRecord> Path;
  std::unordered_map<std::uint32_t, std::vector<std::uint64_t>> Numbers;  // a bit a number
  std::int64_t Records = 0;
  std::int64_t LeftOut = 0;  // after the tree
};

// Why the input is refused: the line and the reason.
struct Refusal {
  std::int64_t Line = 0;
  std::string Reason;
  int WriteErrno = 0;  // not 0: the file could not be written
};

// Starts a file of the layout; with fd >= 0 full blocks are written to it.
void StartFile(MadeFile& file, const convert::RecordLayout& layout, int fd);

// Adds the record the input gives at line; false with the refusal.
bool AddRecord(MadeFile& file, const InputRecord& record, std::int64_t line, Refusal& refusal);

// Writes what is still held: the rest to the file's descriptor, or all of
// it to fd. False (errno set) when a write fails.
bool WriteRest(MadeFile& file, int fd);

}  // namespace make
