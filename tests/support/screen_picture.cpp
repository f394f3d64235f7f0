/*
 * Turns a rectangle of a recorded or live screen into lines of text, one per row, and compares
 * them with a picture written in a test. Characters become UTF-8 glyphs and attributes become the
 * one-letter keys of a legend; both kinds then go through Compare, which reports row by row on a
 * mismatch. Areas are 1-based with both edges included, and each public function that takes one
 * checks it with OnScreen before a cell is read. SameScreen works without pictures and compares
 * two whole screens cell by cell.
 */
#include "tests/support/screen_picture.h"

#include <algorithm>
#include <iomanip>
#include <map>
#include <sstream>

#include "platform/code_page.h"
#include "tests/support/utf8.h"

namespace testsupport {
namespace {

namespace console = platform::console;

// CellOf does no range check of its own, so this test is what keeps its index inside Cells. A
// single cell, with Left equal to Right and Top equal to Bottom, is accepted.
bool OnScreen(Area a) {
  return a.Left >= 1 && a.Right <= console::kColumns && a.Left <= a.Right && a.Top >= 1 &&
         a.Bottom <= console::kScreenRows && a.Top <= a.Bottom;
}

const console::Cell& CellOf(const console::Screen& screen, int column, int row) {
  // Cells are stored row after row: column 1 of row 1 is index 0, and column 3 of row 2 is index
  // kColumns + 2.
  return screen.Cells[(row - 1) * console::kColumns + (column - 1)];
}

// The first entry with the attribute wins. '?' means that the legend lacks it, and LegendNote
// relies on that, so a legend should not use '?' as a key.
char KeyOf(const AttrLegend& legend, std::uint8_t attr) {
  for (const AttrKey& k : legend) {
    if (k.Attr == attr) return k.Key;
  }
  return '?';
}

std::vector<std::string> TextLines(const console::Screen& screen, Area a) {
  std::vector<std::string> lines;
  for (int row = a.Top; row <= a.Bottom; ++row) {
    std::string line;
    for (int column = a.Left; column <= a.Right; ++column) {
      // A glyph can take several bytes, so the length of a line is not its number of columns.
      line += GlyphOf(CellOf(screen, column, row).Ch);
    }
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> AttrLines(const console::Screen& screen, Area a,
                                   const AttrLegend& legend) {
  std::vector<std::string> lines;
  for (int row = a.Top; row <= a.Bottom; ++row) {
    std::string line;
    for (int column = a.Left; column <= a.Right; ++column) {
      line += KeyOf(legend, CellOf(screen, column, row).Attr);
    }
    lines.push_back(line);
  }
  return lines;
}

std::string Hex(std::uint8_t byte) {
  std::ostringstream out;
  // Without the cast to int the byte would be printed as a character. The width applies to the
  // number alone, so 7 gives 0x07.
  out << "0x" << std::hex << std::uppercase << std::setw(2) << std::setfill('0') << int(byte);
  return out.str();
}

// Columns 3 to 3 give "column 3", and 3 to 10 give "columns 3..10".
std::string Span(const char* what, int from, int to) {
  return from == to ? std::string(what) + " " + std::to_string(from)
                    : std::string(what) + "s " + std::to_string(from) + ".." + std::to_string(to);
}

std::string Named(Area a) {
  return Span("column", a.Left, a.Right) + ", " + Span("row", a.Top, a.Bottom);
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += '\n';
    text += lines[i];
  }
  return text;
}

std::string WithoutTrailingBlanks(std::string line) {
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

// The lines of a picture written in a test: one newline at each end is the
// raw string's own, and blanks at the ends of lines do not count.
std::vector<std::string> PictureLines(std::string_view picture) {
  if (!picture.empty() && picture.front() == '\n') picture.remove_prefix(1);
  if (!picture.empty() && picture.back() == '\n') picture.remove_suffix(1);
  std::vector<std::string> lines;
  std::size_t start = 0;
  // The line is added before the end is tested, so an empty picture is one empty line and stands
  // for one blank row. To begin with a blank row a picture needs two newlines: "\n\nAB\n" gives an
  // empty line and then "AB".
  while (true) {
    const std::size_t end = picture.find('\n', start);
    // On the last line end is npos, and substr cuts the oversized count down to what is left.
    lines.push_back(WithoutTrailingBlanks(std::string(picture.substr(start, end - start))));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return lines;
}

testing::AssertionResult Compare(const char* what, Area a, std::vector<std::string> actual,
                                 std::string_view picture, const std::string& footnote) {
  // The actual lines lose their trailing blanks just as PictureLines drops those of the picture;
  // trimming one side only would make short rows differ.
  for (std::string& line : actual) line = WithoutTrailingBlanks(line);
  const std::vector<std::string> expected = PictureLines(picture);
  if (expected == actual) return testing::AssertionSuccess();

  std::ostringstream out;
  out << what << " of " << Named(a)
      << " differ from the picture ('>' marks a row that differs, e the "
      << "expected line, a the actual one):\n";
  if (expected.size() != actual.size()) {
    out << "the picture has " << expected.size() << " lines for " << actual.size() << " rows\n";
  }
  // Going to the longer of the two lists also shows missing and surplus lines, each with a
  // placeholder on the other side.
  const std::size_t rows = std::max(expected.size(), actual.size());
  for (std::size_t i = 0; i < rows; ++i) {
    // The row on the screen, not in the picture: the third line of an area with Top 5 is reported
    // as row 7.
    const int row = a.Top + static_cast<int>(i);
    const bool haveExpected = i < expected.size();
    const bool haveActual = i < actual.size();
    if (haveExpected && haveActual && expected[i] == actual[i]) {
      out << "  " << std::setw(2) << row << "    " << actual[i] << '\n';
      continue;
    }
    out << "> " << std::setw(2) << row << " e  " << (haveExpected ? expected[i] : "(no line)")
        << '\n';
    out << "> " << std::setw(2) << row << " a  " << (haveActual ? actual[i] : "(no row)") << '\n';
  }
  out << footnote;
  return testing::AssertionFailure() << out.str();
}

// What the keys of an attribute picture stand for, and the attributes the
// legend leaves out.
std::string LegendNote(const console::Screen& screen, Area a, const AttrLegend& legend) {
  std::ostringstream out;
  out << "legend:";
  for (const AttrKey& k : legend) out << ' ' << k.Key << '=' << Hex(k.Attr);
  out << '\n';
  std::map<std::uint8_t, std::pair<int, int>> unnamed;  // attribute -> first column, row
  for (int row = a.Top; row <= a.Bottom; ++row) {
    for (int column = a.Left; column <= a.Right; ++column) {
      const std::uint8_t attr = CellOf(screen, column, row).Attr;
      // try_emplace keeps the first place found, so each attribute is listed once, with its
      // topmost row and the leftmost column there.
      if (KeyOf(legend, attr) == '?') unnamed.try_emplace(attr, column, row);
    }
  }
  for (const auto& [attr, at] : unnamed) {
    out << "? is " << Hex(attr) << ", first at column " << at.first << ", row " << at.second
        << '\n';
  }
  return out.str();
}

testing::AssertionResult OffTheScreen(Area a) {
  return testing::AssertionFailure() << Named(a) << " are not a rectangle on the screen";
}

}  // namespace

std::string GlyphOf(std::uint8_t ch) {
  if (ch == 0) return "\u2400";  // the terminal's blank would read as 0x20
  std::string glyph;
  AppendUtf8(glyph, platform::UnicodeOf(ch));
  return glyph;
}

std::string TextPicture(const console::Screen& screen, Area area) {
  // An area off the screen gives an empty string. Blanks at the ends of rows are kept here, unlike
  // in a comparison.
  return OnScreen(area) ? Joined(TextLines(screen, area)) : std::string();
}

std::string AttrPicture(const console::Screen& screen, Area area, const AttrLegend& legend) {
  return OnScreen(area) ? Joined(AttrLines(screen, area, legend)) : std::string();
}

testing::AssertionResult ShowsText(const console::Screen& screen, Area area,
                                   std::string_view picture) {
  // A bad area fails the assertion with its bounds in the message instead of reading outside the
  // screen.
  if (!OnScreen(area)) return OffTheScreen(area);
  return Compare("the characters", area, TextLines(screen, area), picture, "");
}

testing::AssertionResult ShowsText(Area area, std::string_view picture) {
  return ShowsText(console::TheScreen(), area, picture);
}

testing::AssertionResult ShowsAttrs(const console::Screen& screen, Area area,
                                    const AttrLegend& legend, std::string_view picture) {
  if (!OnScreen(area)) return OffTheScreen(area);
  // The note is built on every call, also when the attributes match, because it is passed as an
  // argument.
  return Compare("the attributes", area, AttrLines(screen, area, legend), picture,
                 LegendNote(screen, area, legend));
}

testing::AssertionResult ShowsAttrs(Area area, const AttrLegend& legend, std::string_view picture) {
  return ShowsAttrs(console::TheScreen(), area, legend, picture);
}

testing::AssertionResult SameScreen(const console::Screen& actual,
                                    const console::Screen& expected) {
  int differing = 0;
  int first = -1;
  // Only the cells are compared, so screens that differ in nothing but their cursor count as the
  // same.
  for (int i = 0; i < console::kScreenRows * console::kColumns; ++i) {
    const console::Cell& a = actual.Cells[i];
    const console::Cell& e = expected.Cells[i];
    if (a.Ch == e.Ch && a.Attr == e.Attr) continue;
    if (first < 0) first = i;
    ++differing;
  }
  if (differing == 0) return testing::AssertionSuccess();
  // Here first is a valid index, since at least one cell differed. The message turns it back into
  // a 1-based place: index kColumns + 4 is column 5 of row 2.
  const console::Cell& a = actual.Cells[first];
  const console::Cell& e = expected.Cells[first];
  return testing::AssertionFailure()
         << differing << " cells differ, the first at column " << first % console::kColumns + 1
         << ", row " << first / console::kColumns + 1 << ": " << GlyphOf(a.Ch) << ' ' << Hex(a.Ch)
         << " in " << Hex(a.Attr) << " where " << GlyphOf(e.Ch) << ' ' << Hex(e.Ch) << " in "
         << Hex(e.Attr) << " was expected";
}

}  // namespace testsupport
