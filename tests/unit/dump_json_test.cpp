// The dump's JSON lines, written key by key, hold the same bytes as the
// library's own object of the same keys would, whatever the texts.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "program/dump/json.h"
#include "program/dump/record.h"

namespace {

// The line as an ordered object of the library gives it.
std::string ObjectLine(const std::string& file, const std::string& version,
                       const dump::DumpedRecord& r, const nlohmann::json& path) {
  // An ordered_json keeps keys in the order they are first assigned, where a plain json would sort
  // them, so the assignments below fix the key order the dump must match byte for byte.
  nlohmann::ordered_json line;
  line["file"] = file;
  line["version"] = version;
  line["record"] = r.Place.Number;
  // Outside the tree, parent and depth are null whatever numbers Place holds: record 6 has 0 and 0
  // but gives null twice.
  line["parent"] = r.Place.InTree ? nlohmann::json(r.Place.Parent) : nlohmann::json(nullptr);
  line["depth"] = r.Place.InTree ? nlohmann::json(r.Place.Depth) : nlohmann::json(nullptr);
  line["text1"] = r.Text1;
  line["text2"] = r.Text2;
  line["text3"] = r.Text3;
  line["data"] = r.Data;
  line["marker"] = r.Marker;
  line["in_tree"] = r.Place.InTree;
  line["damaged"] = r.Damaged;
  line["path"] = path;
  // Indent -1 keeps the object on one line, false leaves non-ASCII text unescaped, and replace
  // puts U+FFFD for invalid UTF-8 where the default would throw.
  return line.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

TEST(DumpJson, LinesAreTheLibrarysObjects) {
  std::string every;
  for (int b = 0; b < 256; ++b) every += static_cast<char>(b);
  std::string everyUtf8;
  dump::AppendCodePageText(everyUtf8, every);
  struct Row {
    std::int32_t Number, Parent, Depth;
    bool InTree, Marker, Damaged;
    std::string Text1;
  };
  // Order matters: a row at depth d needs its ancestors at depths 0 to d-1 already listed.
  const std::vector<Row> rows = {
      {1, 0, 0, true, false, false, "ROOM \"A\"\\"},     {2, 1, 1, true, true, false, everyUtf8},
      {3, 2, 2, true, false, true, "\x1b[2J\r\n\t\x7f"}, {4, 1, 1, true, false, false, ""},
      {2147483647, 0, 0, true, false, false, "TOP"},     {6, 0, 0, false, false, false, "AFTER"},
  };
  const std::string file = "odd \"name\"\x01.hhg";
  std::string out;
  dump::JsonLines lines(out, file, "1.01/1.02");
  std::vector<std::string> ancestors;
  for (const Row& row : rows) {
    dump::DumpedRecord r;
    r.Place = {row.Number, row.Parent, row.Depth, row.InTree};
    r.Text1 = row.Text1;
    r.Text2 = "\u00e9\u2500";
    r.Text3 = everyUtf8.substr(0, 40);
    r.Data = "000102030405060708090a0b0c0d";
    r.Marker = row.Marker;
    r.Damaged = row.Damaged;
    nlohmann::json path = nullptr;
    if (row.InTree) {
      path = nlohmann::json::array();
      for (int d = 0; d < row.Depth; ++d) path.push_back(ancestors[static_cast<std::size_t>(d)]);
      // Dropping deeper entries ends the earlier branch: record 4 at depth 1 cuts the list from
      // three texts to two, then overwrites record 2's.
      ancestors.resize(static_cast<std::size_t>(row.Depth) + 1);
      ancestors[static_cast<std::size_t>(row.Depth)] = row.Text1;
    }
    // Only the text is cleared; lines lives on across rows, since r itself is given no ancestors'
    // texts.
    out.clear();
    dump::AppendJsonLine(lines, r);
    EXPECT_EQ(out, ObjectLine(file, "1.01/1.02", r, path)) << row.Number;
  }
}

}  // namespace
