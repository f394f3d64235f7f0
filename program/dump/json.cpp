#include "program/dump/json.h"

#include <nlohmann/json.hpp>

namespace dump {

void AppendJsonLine(std::string& out, std::string_view file, std::string_view version,
                    const DumpedRecord& record) {
  nlohmann::ordered_json line;
  line["file"] = file;
  line["version"] = version;
  line["record"] = record.Place.Number;
  if (record.Place.InTree) {
    line["parent"] = record.Place.Parent;
    line["depth"] = record.Place.Depth;
  } else {
    line["parent"] = nullptr;
    line["depth"] = nullptr;
  }
  line["text1"] = record.Text1;
  line["text2"] = record.Text2;
  line["text3"] = record.Text3;
  line["data"] = record.Data;
  line["marker"] = record.Marker;
  line["in_tree"] = record.Place.InTree;
  line["damaged"] = record.Damaged;
  // Every string is valid UTF-8 already (the texts come from the code page);
  // the replacing handler only keeps the encoder from ever throwing.
  out += line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
  out += '\n';
}

}  // namespace dump
