#pragma once
// The input read line by line through one buffer, so memory grows with the
// longest line, not with the input.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace make {

struct LineReader {
  int Fd = -1;
  std::vector<char> Buffer = std::vector<char>(1 << 20);
  std::size_t Start = 0;  // the next line begins here
  std::size_t End = 0;    // the bytes read end here
  bool Ended = false;     // the input has no more bytes
  int Errno = 0;          // a read failed
  std::int64_t Line = 0;  // the number of the line last given
};

// The next line without its line end (LF), valid until the next call;
// false at the end of the input or when a read fails (Errno). A last line
// without a line end is a line; an input that ends with a line end has no
// empty line after it.
bool NextLine(LineReader& reader, std::string_view& line);

// The next CSV row: its first line and, while a quoted field is open, the
// lines after it joined by their LF; a CRLF row end loses its CR. row is
// the text, held in joined when it spans lines. The row's line is the line
// it starts on (first).
bool NextRow(LineReader& reader, std::string& joined, std::string_view& row, std::int64_t& first);

}  // namespace make
