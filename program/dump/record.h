#pragma once
// One record as the dump shows it: its place, its texts decoded from the
// DOS code page, its data block in hex and its two flags.
#include <cstdint>
#include <string>
#include <string_view>

#include "convert/record_layout.h"
#include "convert/record_reader.h"

namespace dump {

struct DumpedRecord {
  convert::RecordPlace Place;
  std::string Text1, Text2, Text3;  // UTF-8
  std::string Data;                 // 28 lowercase hex digits
  bool Marker = false;              // the ChildLink is the child marker (one)
  bool Damaged = false;             // a length byte is larger than its field's capacity
};

// Fills out from the record's bytes in the layout; a damaged text is cut at
// its field's capacity.
void DecodeRecord(const std::uint8_t* record, const convert::RecordLayout& layout,
                  const convert::RecordPlace& place, DumpedRecord& out);

// Appends the number in decimal.
void AppendNumber(std::string& out, std::int32_t n);

// A flag as both the JSON lines and the CSV rows write it.
inline const char* Flag(bool value) { return value ? "true" : "false"; }

// Appends the code page text in UTF-8: bytes 0 to 127 as themselves, 128 to
// 255 as the characters of code page 437.
void AppendCodePageText(std::string& out, std::string_view text);

}  // namespace dump
