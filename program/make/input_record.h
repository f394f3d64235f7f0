#pragma once
// One record of hhgmake's input, read from a JSON Lines line or a CSV row
// in hhgdump's form. Only the fields the file is made of are kept: file,
// depth, damaged and path are derived and ignored, as is any key or column
// hhgdump does not write.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "convert/record_layout.h"

namespace make {

struct InputRecord {
  bool HasNumber = false;
  std::int32_t Number = 0;
  std::int32_t Parent = 0;                         // 0: top-level
  const convert::RecordLayout* Version = nullptr;  // nullptr: the record names none
  std::string Text1, Text2, Text3;                 // UTF-8
  std::string Data;                                // as given; empty: 14 zero bytes
  bool Marker = false;
  bool InTree = true;
};

// Fills out from one line of JSON Lines: one JSON object. False, with the
// reason, when the line is not one object or a value is of the wrong type.
bool ParseJsonLine(std::string_view line, InputRecord& out, std::string& problem);

// The fields of the input, by the header's names.
enum class Field : std::uint8_t {
  Version,
  Record,
  Parent,
  Text1,
  Text2,
  Text3,
  Data,
  Marker,
  InTree,
  Ignored
};

// The field of each column of a CSV header.
struct CsvColumns {
  std::vector<Field> Columns;
  std::vector<std::string> Cells;  // the cells of the row in hand, reused
};

// True while the text of a row is inside a quoted field, so the row goes on
// past the line end: an odd number of quotes.
bool RowIsOpen(std::string_view row);

// Splits one CSV row (without its line end) into its fields (RFC 4180);
// false, with the reason, when it is not such a row.
bool SplitCsvRow(std::string_view row, std::vector<std::string>& cells, std::string& problem);

bool ParseCsvHeader(std::string_view row, CsvColumns& columns, std::string& problem);
bool ParseCsvRow(std::string_view row, CsvColumns& columns, InputRecord& out, std::string& problem);

}  // namespace make
