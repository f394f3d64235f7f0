/*
 * Turns UTF-8 text into code page 437 bytes, one character at a time. Bytes below 80 hex are
 * copied straight across; the rest are decoded by DecodeOne and looked up through the platform.
 * The first bad character ends the work, and the bytes before it stay in out.
 */
#include "program/make/code_page_text.h"

#include <cstdint>

#include "platform/code_page.h"

namespace make {
namespace {

// The code point at text[at] and its length in bytes (shortest forms only,
// no surrogates); 0 for a byte that does not begin one.
std::size_t DecodeOne(std::string_view text, std::size_t at, char32_t& c) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(text[at + i]); };
  const std::uint8_t b = byte(0);
  std::size_t n = 0;
  char32_t least = 0;
  if (b >= 0xC2 && b <= 0xDF) {
    n = 2;
    c = b & 0x1F;
    least = 0x80;
  } else if (b >= 0xE0 && b <= 0xEF) {
    n = 3;
    c = b & 0x0F;
    least = 0x800;
  } else if (b >= 0xF0 && b <= 0xF4) {
    n = 4;
    c = b & 0x07;
    least = 0x10000;
  } else {
    return 0;
  }
  if (at + n > text.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return 0;
    c = c << 6 | (byte(i) & 0x3F);
  }
  // E2 94 80 gives 2, then 94 hex, then 2500 hex, which is above its least value of 800 hex. E0 80
  // 80 gives 0 and is refused here as an overlong form.
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return n;
}

}  // namespace

Encoded EncodeCodePage(std::string_view utf8, std::string& out, char32_t& bad) {
  for (std::size_t at = 0; at < utf8.size();) {
    const char ch = utf8[at];
    if (static_cast<std::uint8_t>(ch) < 0x80) {
      out += ch;
      ++at;
      continue;
    }
    char32_t c = 0;
    const std::size_t n = DecodeOne(utf8, at, c);
    if (n == 0) return Encoded::NotUtf8;
    const int b = platform::CodePageByteOf(c);
    if (b < 0) {
      bad = c;
      return Encoded::OutsideCodePage;
    }
    out += static_cast<char>(b);
    at += n;
  }
  return Encoded::Done;
}

}  // namespace make
