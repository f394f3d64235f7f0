/*
 * Builds the lines of the text form: a header from the tree's shape, the divider before the
 * records outside the tree, and one line per decoded record. Paths and record texts pass through
 * Printable before they are joined.
 */
#include "program/dump/text.h"

#include <cstdio>

#include "convert/conversion.h"
#include "convert/printable.h"

namespace dump {
namespace {

// At two columns a level, the indent stops at 60 columns.
constexpr std::int32_t kDeepestIndent = 30;

std::string Count(std::int32_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

std::string TextHeader(const std::string& path, const convert::RecordLayout& layout,
                       const convert::TreeShape& shape) {
  // The last figure is what the tree did not reach: 6 records with 5 in the tree give "1 after the
  // tree".
  return convert::Printable(path) + ": " + std::string(convert::VersionOf(layout)) + ", " +
         Count(shape.Records, "record", "records") + ", " + std::to_string(shape.TopLevel) +
         " top-level, greatest depth " + std::to_string(shape.GreatestDepth) + ", " +
         std::to_string(shape.Records - shape.TreeRecords) + " after the tree\n";
}

std::string AfterTreeLine() { return "after the tree (a conversion leaves these out):\n"; }

void AppendTextLine(std::string& out, const DumpedRecord& record, bool withData) {
  // Large enough for any 32-bit number: at most 11 characters, two spaces and the closing null
  // make 14.
  char number[16];
  std::snprintf(number, sizeof number, "%7d  ", static_cast<int>(record.Place.Number));
  out += number;
  if (withData) {
    out += record.Data;
    out += "  ";
  }
  // Deep records are not indented further, so a line never grows with the
  // depth of the tree; their depth is told instead.
  if (record.Place.Depth <= kDeepestIndent) {
    out.append(2 * static_cast<std::size_t>(record.Place.Depth), ' ');
  } else {
    // Depth 31 gets the same 60 spaces as depth 30, then "(depth 31) ".
    out.append(2 * static_cast<std::size_t>(kDeepestIndent), ' ');
    out += "(depth " + std::to_string(record.Place.Depth) + ") ";
  }
  out += convert::Printable(record.Text1);
  out += " | ";
  out += convert::Printable(record.Text2);
  out += " | ";
  out += convert::Printable(record.Text3);
  if (record.Marker) out += " [child marker]";
  if (record.Damaged) out += " [damaged]";
  out += '\n';
}

}  // namespace dump
