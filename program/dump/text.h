#pragma once
// The text form of the dump: a header line per file, then a line per record
// in file order, indented two columns a level, its texts escaped as the
// command line escapes file names, so no text sends the terminal a control.
#include <string>

#include "convert/record_layout.h"
#include "convert/record_reader.h"
#include "program/dump/record.h"

namespace dump {

// "PATH: v1.03, 6 records, 2 top-level, greatest depth 2, 1 after the tree"
// and a line end.
std::string TextHeader(const std::string& path, const convert::RecordLayout& layout,
                       const convert::TreeShape& shape);

// The line that comes before the records after the tree.
std::string AfterTreeLine();

// The record's line: its number, its data block (withData), then the three
// texts apart by " | ", and [child marker] and [damaged] where they apply.
// A record deeper than 30 levels is indented as one of 30, "(depth N) "
// before its texts.
void AppendTextLine(std::string& out, const DumpedRecord& record, bool withData);

}  // namespace dump
