#pragma once
// The JSON Lines form of the dump: one flat object per record, so a tree of
// any depth needs no nesting and a reader can take it as a stream. Each
// line is written with its keys in their fixed order; only the strings go
// through the JSON library, which escapes them.
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "program/dump/record.h"

namespace dump {

// The lines of one file, appended to Out.
struct JsonLines {
  std::string& Out;
  std::string Start;                 // {"file":...,"version":...,"record":
  std::vector<std::string> Parents;  // Text1 of the last record at each depth, escaped
  nlohmann::json Text = "";          // a string value the texts pass through
  nlohmann::detail::serializer<nlohmann::json> Escaper;

  JsonLines(std::string& out, std::string_view file, std::string_view version);
};

// The record's object and a line end. Keys in this order: file, version,
// record, parent, depth, text1, text2, text3, data, marker, in_tree,
// damaged, path; parent, depth and path are null for a record after the
// tree, path the Text1 of each ancestor from the top level down. The file
// is the path as given, made valid UTF-8 (ValidUtf8).
void AppendJsonLine(JsonLines& lines, const DumpedRecord& record);

}  // namespace dump
