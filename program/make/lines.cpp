#include "program/make/lines.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "program/make/input_record.h"

namespace make {
namespace {

// Reads more behind the bytes not yet given, the buffer first moved down
// or grown; false when nothing more came.
bool ReadMore(LineReader& r) {
  if (r.Ended) return false;
  if (r.Start > 0) {
    std::memmove(r.Buffer.data(), r.Buffer.data() + r.Start, r.End - r.Start);
    r.End -= r.Start;
    r.Start = 0;
  }
  if (r.End == r.Buffer.size()) r.Buffer.resize(2 * r.Buffer.size());
  for (;;) {
    const ssize_t n = read(r.Fd, r.Buffer.data() + r.End, r.Buffer.size() - r.End);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) r.Errno = errno;
    if (n <= 0) {
      r.Ended = true;
      return false;
    }
    r.End += static_cast<std::size_t>(n);
    return true;
  }
}

}  // namespace

bool NextLine(LineReader& r, std::string_view& line) {
  std::size_t searched = r.Start;
  for (;;) {
    const void* found = std::memchr(r.Buffer.data() + searched, '\n', r.End - searched);
    if (found != nullptr) {
      const std::size_t at = static_cast<const char*>(found) - r.Buffer.data();
      line = std::string_view(r.Buffer.data() + r.Start, at - r.Start);
      r.Start = at + 1;
      ++r.Line;
      return true;
    }
    const std::size_t kept = r.End - r.Start;
    if (!ReadMore(r)) break;
    searched = r.Start + kept;
  }
  if (r.Errno != 0 || r.Start == r.End) return false;
  line = std::string_view(r.Buffer.data() + r.Start, r.End - r.Start);
  r.Start = r.End;
  ++r.Line;
  return true;
}

bool NextRow(LineReader& r, std::string& joined, std::string_view& row, std::int64_t& first) {
  std::string_view line;
  if (!NextLine(r, line)) return false;
  first = r.Line;
  row = line;
  bool open = RowIsOpen(line);
  if (open) {
    joined.assign(line);
    // An input that ends inside the field leaves the row open, for the
    // split to refuse. Each line added turns the row's count of quotes odd
    // or even by its own, so no line is counted twice.
    while (open && NextLine(r, line)) {
      joined += '\n';
      joined += line;
      open = open != RowIsOpen(line);
    }
    if (r.Errno != 0) return false;
    row = joined;
  }
  if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
  return true;
}

}  // namespace make
