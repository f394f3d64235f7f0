/*
 * Builds a listing cell as fixed-width text, so that entries line up in columns. FormatEntry
 * starts with FileName padded to 12 and, in the long form, adds the size, the unpacked DOS date
 * and time, and AttrLetters. The padding helpers cut as well as fill, so a long text cannot push
 * later columns right.
 */
#include "picker/entry_line.h"

#include <charconv>
#include <string_view>

#include "picker/listing.h"
#include "platform/dos/attributes.h"

namespace picker {
namespace {

namespace dos = platform::dos;
using platform::Append;
using platform::Length;
using platform::View;

constexpr std::string_view kMonths[12] = {"Jan ", "Feb ", "Mar ", "Apr ", "May ", "Jun ",
                                          "Jul ", "Aug ", "Sep ", "Oct ", "Nov ", "Dec "};

// The text followed by fill up to n; a longer text keeps its first n.
void AppendLeft(String<80>& line, std::string_view text, std::size_t n, char fill) {
  if (text.size() > n) text = text.substr(0, n);
  Append(line, text);
  for (std::size_t i = text.size(); i < n; ++i) Append(line, fill);
}

// Fill followed by the text, n in all; a longer text keeps its first n.
void AppendRight(String<80>& line, std::string_view text, std::size_t n, char fill) {
  if (text.size() > n) text = text.substr(0, n);
  for (std::size_t i = text.size(); i < n; ++i) Append(line, fill);
  Append(line, text);
}

void AppendRight(String<80>& line, long long value, std::size_t n, char fill) {
  const String<12> digits = Decimal(value);
  AppendRight(line, View(digits), n, fill);
}

}  // namespace

String<12> Decimal(long long value) {
  char digits[24];
  const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
  return platform::Str<12>(std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

String<12> FileName(const DirEntry& entry) {
  String<12> name = platform::Str<12>(View(entry.Name));
  // The entry ".." has no Ext and so gains no dot; a full name takes 8 + 1 + 3 characters, just
  // the 12 there are.
  if (Length(entry.Ext) > 0) {
    Append(name, '.');
    Append(name, View(entry.Ext));
  }
  return name;
}

String<4> AttrLetters(std::uint8_t attr) {
  String<4> letters;
  // The four blanks set the length and fix each letter's place: read-only with archive gives R,
  // two blanks, A.
  platform::Assign(letters, "    ");
  if (attr & dos::kReadOnly) letters.Chars[0] = 'R';
  if (attr & dos::kHidden) letters.Chars[1] = 'H';
  if (attr & dos::kSystem) letters.Chars[2] = 'S';
  if (attr & dos::kArchive) letters.Chars[3] = 'A';
  return letters;
}

String<80> FormatEntry(const DirEntry& entry, bool longForm) {
  String<80> line;
  AppendLeft(line, View(FileName(entry)), 12, ' ');
  if (!longForm) return line;

  if (IsDirectory(entry.Attr))
    AppendRight(line, "<DIR>", 8, ' ');
  else
    AppendRight(line, entry.Size, 8, ' ');
  Append(line, "    ");

  // Time packs the DOS date in its high half and the time in its low half. A date of 0x5A21 gives
  // year 45, month 1 and day 1, shown as Jan 01,2025.
  const unsigned date = entry.Time >> 16;
  const unsigned time = entry.Time & 0xFFFF;
  const unsigned month = (date >> 5) & 0x0F;
  // A month outside 1 to 12 would index past kMonths; it is left out, and the rest of the line
  // moves four columns left.
  if (month >= 1 && month <= 12) Append(line, kMonths[month - 1]);
  AppendRight(line, date & 0x1F, 2, '0');
  Append(line, ',');
  Append(line, View(Decimal(1980 + (date >> 9))));
  Append(line, "    ");

  // The 12-hour rule of the listing: hours above 12 are "p", 0..12 are "a".
  const unsigned hour = time >> 11;
  AppendRight(line, hour > 12 ? hour - 12 : hour, 2, ' ');
  Append(line, ':');
  AppendRight(line, (time >> 5) & 0x3F, 2, '0');
  Append(line, hour > 12 ? 'p' : 'a');
  Append(line, "  ");
  Append(line, View(AttrLetters(entry.Attr)));
  return line;
}

}  // namespace picker
