/*
 * Turns one line of JSON or one CSV row into an InputRecord, or into a text that says why it is
 * refused. Both ways reset the record with Clear, find fields by name in kFields and store values
 * through shared helpers, so ranges and messages agree. JSON values arrive as parser events at
 * LineHandler. A CSV header must go through ParseCsvHeader first, since ParseCsvRow matches cells
 * to fields by position. After a refusal the record may be partly filled.
 */
#include "program/make/input_record.h"

#include <algorithm>
#include <limits>

#include <nlohmann/json.hpp>

#include "convert/printable.h"
#include "program/dump/version.h"

namespace make {
namespace {

constexpr std::int64_t kLargestNumber = std::numeric_limits<std::int32_t>::max();

struct Named {
  std::string_view Name;
  Field Is;
};

// hhgdump's keys and columns; the others it writes (file, depth, damaged,
// path) and any unknown one are ignored.
constexpr Named kFields[] = {
    {"version", Field::Version}, {"record", Field::Record}, {"parent", Field::Parent},
    {"text1", Field::Text1},     {"text2", Field::Text2},   {"text3", Field::Text3},
    {"data", Field::Data},       {"marker", Field::Marker}, {"in_tree", Field::InTree},
};

Field FieldNamed(std::string_view name) {
  for (const Named& f : kFields) {
    if (f.Name == name) return f.Is;
  }
  return Field::Ignored;
}

std::string_view NameOf(Field field) {
  for (const Named& f : kFields) {
    if (f.Is == field) return f.Name;
  }
  return "";
}

// The values set here are what a missing key or an empty cell means; InTree starts true, so input
// without that field counts as in the tree. The strings are cleared, not replaced, so their
// storage can serve the next record.
void Clear(InputRecord& out) {
  out.HasNumber = false;
  out.Number = 0;
  out.Parent = 0;
  out.Version = nullptr;
  out.Text1.clear();
  out.Text2.clear();
  out.Text3.clear();
  out.Data.clear();
  out.Marker = false;
  out.InTree = true;
}

std::string* TextOf(InputRecord& out, Field field) {
  switch (field) {
    case Field::Text1:
      return &out.Text1;
    case Field::Text2:
      return &out.Text2;
    case Field::Text3:
      return &out.Text3;
    case Field::Data:
      return &out.Data;
    default:
      return nullptr;
  }
}

std::string WrongType(Field field) {
  switch (field) {
    case Field::Record:
      return "record is not a record number (1 to 2147483647)";
    case Field::Parent:
      return "parent is not a record number, 0 or null";
    case Field::Marker:
    case Field::InTree:
      return std::string(NameOf(field)) + " is not true or false";
    default:
      return std::string(NameOf(field)) + " is not a string";
  }
}

// False for a number out of range and also for a field that takes no number, so callers report
// both with WrongType. Parent may be 0, but Record starts at 1.
bool SetNumber(InputRecord& out, Field field, std::int64_t n) {
  if (field == Field::Record && n >= 1 && n <= kLargestNumber) {
    out.HasNumber = true;
    out.Number = static_cast<std::int32_t>(n);
    return true;
  }
  if (field == Field::Parent && n >= 0 && n <= kLargestNumber) {
    out.Parent = static_cast<std::int32_t>(n);
    return true;
  }
  return false;
}

// Writes its own reason, so callers pass its result on as it is instead of putting WrongType's
// text over it.
bool SetVersion(InputRecord& out, std::string_view name, std::string& problem) {
  out.Version = dump::LayoutNamed(name);
  if (out.Version == nullptr) {
    problem = "unknown version '" + convert::Printable(name) + "' (" + dump::ReleaseNames() + ")";
  }
  return out.Version != nullptr;
}

// The events of one line's JSON, taken straight into the record: only the
// values of the top-level object's own keys are looked at.
struct LineHandler {
  InputRecord& Out;
  std::string& Problem;
  int Depth = 0;  // 1 inside the line's object
  // Set by key() and kept until the next key at depth 1, so keys inside a nested value do not
  // change it.
  Field Key = Field::Ignored;

  // An event that returns false stops the parser, so this sets the reason and ends the line at
  // once.
  bool Wrong() {
    Problem = WrongType(Key);
    return false;
  }
  // A value at the object's level of a field that is kept, or nothing to do.
  bool Kept() const { return Depth == 1 && Key != Field::Ignored; }
  bool NotObject() {
    Problem = "not a JSON object";
    return false;
  }

  bool null() {
    if (Depth == 0) return NotObject();
    if (!Kept()) return true;
    if (Key == Field::Parent) {
      Out.Parent = 0;
      return true;
    }
    return Wrong();
  }
  bool boolean(bool value) {
    if (Depth == 0) return NotObject();
    if (!Kept()) return true;
    if (Key == Field::Marker) {
      Out.Marker = value;
    } else if (Key == Field::InTree) {
      Out.InTree = value;
    } else {
      return Wrong();
    }
    return true;
  }
  // The parser sends negative integers here and the others to number_unsigned, so a parent of -1
  // is refused through SetNumber.
  bool number_integer(std::int64_t value) {
    if (Depth == 0) return NotObject();
    return !Kept() || SetNumber(Out, Key, value) || Wrong();
  }
  bool number_unsigned(std::uint64_t value) {
    if (Depth == 0) return NotObject();
    if (!Kept()) return true;
    // The range is checked while the value is still unsigned, so the cast cannot change it.
    return (value <= static_cast<std::uint64_t>(kLargestNumber) &&
            SetNumber(Out, Key, static_cast<std::int64_t>(value))) ||
           Wrong();
  }
  bool number_float(double, const std::string&) {
    if (Depth == 0) return NotObject();
    return !Kept() || Wrong();
  }
  bool string(std::string& value) {
    if (Depth == 0) return NotObject();
    if (!Kept()) return true;
    if (Key == Field::Version) return SetVersion(Out, value, Problem);
    std::string* text = TextOf(Out, Key);
    if (text == nullptr) return Wrong();
    text->swap(value);
    return true;
  }
  bool binary(nlohmann::json::binary_t&) { return false; }
  bool start_object(std::size_t) {
    // A kept field takes no object. At depth 0 Kept is false, so the line's own object passes and
    // makes Depth 1. An ignored "path":[1,2] takes Depth to 2 and back to 1, and its numbers are
    // not stored.
    if (Kept()) return Wrong();
    ++Depth;
    return true;
  }
  bool key(std::string& name) {
    if (Depth == 1) Key = FieldNamed(name);
    return true;
  }
  bool end_object() {
    --Depth;
    return true;
  }
  bool start_array(std::size_t) {
    if (Depth == 0) return NotObject();
    if (Kept()) return Wrong();
    ++Depth;
    return true;
  }
  bool end_array() {
    --Depth;
    return true;
  }
  bool parse_error(std::size_t position, const std::string&, const nlohmann::json::exception&) {
    // A reason already set by an event is kept.
    if (Problem.empty()) {
      Problem = "not one JSON object (a syntax error at column " + std::to_string(position) + ")";
    }
    return false;
  }
};

// The result tells whether the cell is one of the two words, not which one: FALSE returns true and
// sets value to false. For other text value is left alone. Only the cell is lowered, so the words
// given to same must be in lower case.
bool IsTrue(std::string_view cell, bool& value) {
  const auto same = [cell](std::string_view word) {
    if (cell.size() != word.size()) return false;
    for (std::size_t i = 0; i < cell.size(); ++i) {
      const char c = cell[i];
      if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != word[i]) return false;
    }
    return true;
  };
  if (same("true")) {
    value = true;
  } else if (same("false")) {
    value = false;
  } else {
    return false;
  }
  return true;
}

// Ten digits are enough for 2147483647 and reach at most 9999999999, so n cannot overflow;
// SetNumber then checks the range. Signs and spaces are refused, as is a cell of 11 digits with
// leading zeros.
bool ParseDigits(std::string_view cell, std::int64_t& n) {
  if (cell.empty() || cell.size() > 10) return false;
  n = 0;
  for (const char c : cell) {
    if (c < '0' || c > '9') return false;
    n = n * 10 + (c - '0');
  }
  return true;
}

// One CSV cell into its field; an empty cell leaves the field as missing.
bool SetCell(InputRecord& out, Field field, std::string& cell, std::string& problem) {
  if (field == Field::Ignored || cell.empty()) return true;
  std::int64_t n = 0;
  switch (field) {
    case Field::Version:
      return SetVersion(out, cell, problem);
    case Field::Record:
    case Field::Parent:
      if (ParseDigits(cell, n) && SetNumber(out, field, n)) return true;
      break;
    case Field::Marker:
      if (IsTrue(cell, out.Marker)) return true;
      break;
    case Field::InTree:
      if (IsTrue(cell, out.InTree)) return true;
      break;
    default:
      // Only the four text fields get here, so TextOf does not return null. The swap hands the
      // record's old string to the cell for reuse.
      TextOf(out, field)->swap(cell);
      return true;
  }
  problem = WrongType(field);
  return false;
}

}  // namespace

bool ParseJsonLine(std::string_view line, InputRecord& out, std::string& problem) {
  Clear(out);
  problem.clear();
  // The parser takes a NUL byte for the end of its input, so the rest of
  // such a line would go unread.
  if (const std::size_t nul = line.find('\0'); nul != std::string_view::npos) {
    problem = "not one JSON object (a NUL byte at column " + std::to_string(nul + 1) + ")";
    return false;
  }
  LineHandler handler{out, problem};
  // The last argument makes the parser refuse more text after the object, so two objects on one
  // line fail.
  const bool parsed = nlohmann::json::sax_parse(line.data(), line.data() + line.size(), &handler,
                                                nlohmann::json::input_format_t::json, true);
  if (parsed) return true;
  if (problem.empty()) problem = "not one JSON object";
  return false;
}

// A doubled quote adds two and leaves odd or even as it was: 1,"a""b has three quotes and is still
// open.
bool RowIsOpen(std::string_view row) {
  std::size_t quotes = 0;
  for (const char c : row) quotes += c == '"';
  return quotes % 2 != 0;
}

// The row a,"b""c", gives a, then b"c, then an empty third field; an empty row gives one empty
// field. Strings already in cells are reused, and on failure cells may hold leftovers of an
// earlier row.
bool SplitCsvRow(std::string_view row, std::vector<std::string>& cells, std::string& problem) {
  std::size_t count = 0;
  std::size_t at = 0;
  for (;;) {
    if (cells.size() <= count) cells.emplace_back();
    std::string& cell = cells[count++];
    cell.clear();
    if (at < row.size() && row[at] == '"') {
      // A quoted field: two quotes are one, a lone quote ends it.
      for (++at;; ++at) {
        if (at >= row.size()) {
          problem = "a quoted field does not end";
          return false;
        }
        if (row[at] != '"') {
          cell += row[at];
        } else if (at + 1 < row.size() && row[at + 1] == '"') {
          cell += '"';
          ++at;
        } else {
          ++at;
          break;
        }
      }
      if (at < row.size() && row[at] != ',') {
        problem = "a quoted field is followed by more than a comma (column " +
                  std::to_string(count) + ")";
        return false;
      }
    } else {
      // With no further comma find gives npos, which min turns into the end of the row.
      const std::size_t end = std::min(row.find(',', at), row.size());
      const std::string_view plain = row.substr(at, end - at);
      if (plain.find('"') != std::string_view::npos) {
        problem =
            "a quote inside a field that is not quoted (column " + std::to_string(count) + ")";
        return false;
      }
      cell.assign(plain);
      at = end;
    }
    if (at >= row.size()) break;
    ++at;  // the comma
  }
  // Drops cells left from a longer earlier row; ParseCsvRow compares this size with the header's.
  cells.resize(count);
  return true;
}

bool ParseCsvHeader(std::string_view row, CsvColumns& columns, std::string& problem) {
  if (!SplitCsvRow(row, columns.Cells, problem)) return false;
  columns.Columns.clear();
  for (const std::string& name : columns.Cells) {
    const Field field = FieldNamed(name);
    // Ignored columns may repeat, but each still takes a place in Columns, which keeps the
    // positions in step with the cells.
    if (field != Field::Ignored &&
        std::find(columns.Columns.begin(), columns.Columns.end(), field) != columns.Columns.end()) {
      problem = "the header names the column " + name + " twice";
      return false;
    }
    columns.Columns.push_back(field);
  }
  if (std::find(columns.Columns.begin(), columns.Columns.end(), Field::Record) ==
      columns.Columns.end()) {
    problem = "the header has no column record";
    return false;
  }
  return true;
}

bool ParseCsvRow(std::string_view row, CsvColumns& columns, InputRecord& out,
                 std::string& problem) {
  Clear(out);
  problem.clear();
  if (!SplitCsvRow(row, columns.Cells, problem)) return false;
  // The loop below indexes both vectors with one i, so their sizes must agree first.
  if (columns.Cells.size() != columns.Columns.size()) {
    problem = "the row has " + std::to_string(columns.Cells.size()) + " fields, the header " +
              std::to_string(columns.Columns.size());
    return false;
  }
  for (std::size_t i = 0; i < columns.Cells.size(); ++i) {
    if (!SetCell(out, columns.Columns[i], columns.Cells[i], problem)) return false;
  }
  return true;
}

}  // namespace make
