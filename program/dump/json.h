#pragma once
// The JSON Lines form of the dump: one flat object per record, so a tree of
// any depth needs no nesting and a reader can take it as a stream.
#include <string>
#include <string_view>

#include "program/dump/record.h"

namespace dump {

// The record's object and a line end. Keys in this order: file, version,
// record, parent, depth, text1, text2, text3, data, marker, in_tree,
// damaged; parent and depth are null for a record after the tree. The file
// is the path as given, made valid UTF-8 (ValidUtf8).
void AppendJsonLine(std::string& out, std::string_view file, std::string_view version,
                    const DumpedRecord& record);

}  // namespace dump
