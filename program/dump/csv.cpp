/*
 * Builds CSV text by appending to a caller's string, writing nothing out itself. StartCsvRows must
 * come before the first row of each file, because AppendCsvRow takes the repeated leading fields
 * and the ancestors' names from the CsvRows it prepares.
 */
#include "program/dump/csv.h"

#include "convert/printable.h"

namespace dump {
namespace {

bool NeedsQuotes(std::string_view field) {
  for (const char ch : field) {
    // Where char is signed, a UTF-8 byte from 0x80 up would be negative and pass for a control
    // character without this cast.
    const auto c = static_cast<unsigned char>(ch);
    if (c == '"' || c == ',' || c < 0x20 || c == 0x7F) return true;
  }
  return false;
}

void AppendField(std::string& out, std::string_view field) {
  if (!NeedsQuotes(field)) {
    out += field;
    return;
  }
  out += '"';
  for (const char ch : field) {
    // Doubles a quote inside the field: a"b comes out as "a""b".
    if (ch == '"') out += '"';
    out += ch;
  }
  out += '"';
}

}  // namespace

std::string CsvHeader() {
  return "file,version,record,parent,depth,text1,text2,text3,data,marker,in_tree,damaged,path\r\n";
}

void StartCsvRows(CsvRows& rows, std::string_view file, std::string_view version) {
  rows.Start.clear();
  AppendField(rows.Start, file);
  rows.Start += ',';
  AppendField(rows.Start, version);
  rows.Start += ',';
  // Otherwise paths could name ancestors from the previous file.
  rows.Parents.clear();
}

void AppendCsvRow(std::string& out, CsvRows& rows, const DumpedRecord& record) {
  out += rows.Start;
  AppendNumber(out, record.Place.Number);
  out += ',';
  if (record.Place.InTree) AppendNumber(out, record.Place.Parent);
  out += ',';
  if (record.Place.InTree) AppendNumber(out, record.Place.Depth);
  out += ',';
  AppendField(out, record.Text1);
  out += ',';
  AppendField(out, record.Text2);
  out += ',';
  AppendField(out, record.Text3);
  out += ',';
  out += record.Data;
  out += ',';
  out += Flag(record.Marker);
  out += ',';
  out += Flag(record.Place.InTree);
  out += ',';
  out += Flag(record.Damaged);
  out += ',';
  if (record.Place.InTree) {
    const auto depth = static_cast<std::size_t>(record.Place.Depth);
    std::string& path = rows.Path;
    path.clear();
    // With Parents holding House and Kitchen, a record at depth 2 gets "House / Kitchen"; at depth
    // 0 the path stays empty.
    for (std::size_t i = 0; i < depth && i < rows.Parents.size(); ++i) {
      if (i > 0) path += " / ";
      path += rows.Parents[i];
    }
    AppendField(out, path);
    // This record is the ancestor at its depth of the records that follow.
    if (rows.Parents.size() <= depth) rows.Parents.resize(depth + 1);
    // Deeper entries from an earlier branch may remain, as the loop reads only those below the
    // record's depth.
    rows.Parents[depth] = record.Text1;
  }
  out += "\r\n";
}

}  // namespace dump
