#pragma once
// The CSV form of the dump (RFC 4180): a header row, then one row per
// record, CRLF line ends, a field quoted when it holds a quote, a comma, a
// line end or another control character.
#include <string>
#include <string_view>

#include "program/dump/record.h"

namespace dump {

// "file,version,record,parent,depth,text1,text2,text3,data,marker,in_tree,damaged"
// and CRLF.
std::string CsvHeader();

// The record's row: the fields of the JSON form in the same order, true and
// false for the flags, empty fields for parent and depth after the tree; the
// file as for AppendJsonLine.
void AppendCsvRow(std::string& out, std::string_view file, std::string_view version,
                  const DumpedRecord& record);

}  // namespace dump
