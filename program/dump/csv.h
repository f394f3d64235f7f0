#pragma once
// The CSV form of the dump (RFC 4180): a header row, then one row per
// record, CRLF line ends, a field quoted when it holds a quote, a comma, a
// line end or another control character.
#include <string>
#include <string_view>
#include <vector>

#include "program/dump/record.h"

namespace dump {

// "file,version,record,parent,depth,text1,text2,text3,data,marker,in_tree,damaged,path"
// and CRLF.
std::string CsvHeader();

// The rows of one file: what every row of it repeats, and the Text1 of the
// last record at each depth, for the paths.
struct CsvRows {
  std::string Start;  // the file and version fields, each followed by its comma
  std::vector<std::string> Parents;
  std::string Path;  // the row's path, reused
};

void StartCsvRows(CsvRows& rows, std::string_view file, std::string_view version);

// The record's row: the fields of the JSON form in the same order, true and
// false for the flags, empty fields for parent and depth after the tree; the
// file as for AppendJsonLine; the path the ancestors' Text1 joined by " / "
// (empty for a top-level record and after the tree). Every text is written
// as it is, quoted where it must be.
void AppendCsvRow(std::string& out, CsvRows& rows, const DumpedRecord& record);

}  // namespace dump
