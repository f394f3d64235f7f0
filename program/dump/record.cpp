/*
 * Turns the raw bytes of one record into the printable fields of a DumpedRecord. DecodeRecord
 * takes the offsets from the layout, and its texts pass through DecodeText and AppendCodePageText,
 * which looks up the UTF-8 form of bytes from 128 up in a table built on first use. The output
 * record is overwritten field by field, so a caller can reuse one object and its string storage
 * for record after record.
 */
#include "program/dump/record.h"

#include <array>
#include <charconv>

#include "platform/code_page.h"

namespace dump {
namespace {

// The UTF-8 form of each byte of the code page, made once.
struct CodePageUtf8 {
  std::array<std::array<char, 4>, 256> Bytes{};
  std::array<std::uint8_t, 256> Length{};

  CodePageUtf8() {
    for (int b = 0; b < 256; ++b) {
      const char32_t c =
          b < 128 ? static_cast<char32_t>(b) : platform::UnicodeOf(static_cast<std::uint8_t>(b));
      auto& out = Bytes[static_cast<std::size_t>(b)];
      std::uint8_t n = 0;
      const auto put = [&out, &n](std::uint32_t v) { out[n++] = static_cast<char>(v); };
      if (c < 0x80) {
        // Byte 0x81 is U+00FC and takes the two-byte branch: 0xC0 | 3 and 0x80 | 0x3C give C3 BC.
        put(c);
      } else if (c < 0x800) {
        put(0xC0 | (c >> 6));
        put(0x80 | (c & 0x3F));
      } else {
        put(0xE0 | (c >> 12));
        put(0x80 | ((c >> 6) & 0x3F));
        put(0x80 | (c & 0x3F));
      }
      Length[static_cast<std::size_t>(b)] = n;
    }
  }
};

const CodePageUtf8& Utf8Table() {
  static const CodePageUtf8 table;
  return table;
}

void DecodeText(const std::uint8_t* record, convert::TextField field, std::string& out,
                bool& damaged) {
  // The flag is set but not cleared here, so one bad length among the three texts is enough to
  // mark the record.
  if (record[field.Offset] > field.Capacity) damaged = true;
  out.clear();
  AppendCodePageText(out, convert::GetText(record, field));
}

}  // namespace

void AppendNumber(std::string& out, std::int32_t n) {
  // The longest value, -2147483648, takes 11 characters, so the conversion cannot run out of room.
  // No terminator is written, hence the append up to end.ptr.
  char digits[16];
  const std::to_chars_result end = std::to_chars(digits, digits + sizeof digits, n);
  out.append(digits, end.ptr);
}

void AppendCodePageText(std::string& out, std::string_view text) {
  const CodePageUtf8& table = Utf8Table();
  for (const char ch : text) {
    const auto b = static_cast<std::uint8_t>(ch);
    if (b < 0x80) {
      out += ch;
    } else {
      out.append(table.Bytes[b].data(), table.Length[b]);
    }
  }
}

void DecodeRecord(const std::uint8_t* record, const convert::RecordLayout& layout,
                  const convert::RecordPlace& place, DumpedRecord& out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out.Place = place;
  out.Damaged = false;
  DecodeText(record, layout.Text1, out.Text1, out.Damaged);
  DecodeText(record, layout.Text2, out.Text2, out.Damaged);
  DecodeText(record, layout.Text3, out.Text3, out.Damaged);
  out.Data.resize(2 * convert::kDataBlockSize);
  for (int i = 0; i < convert::kDataBlockSize; ++i) {
    const std::uint8_t b = record[layout.DataBlock + i];
    // The high half of the byte comes first: 0xA7 at i = 2 puts 'a' at index 4 and '7' at index 5.
    out.Data[static_cast<std::size_t>(2 * i)] = kHex[b >> 4];
    out.Data[static_cast<std::size_t>(2 * i + 1)] = kHex[b & 0xF];
  }
  out.Marker =
      convert::CaseOf(convert::GetLink(record, layout.ChildLink)) == convert::LinkCase::One;
}

}  // namespace dump
