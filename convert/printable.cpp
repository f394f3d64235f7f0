#include "convert/printable.h"

#include <cstdio>

namespace convert {
namespace {

// The length of the UTF-8 sequence at text[i]; 0 when it is not one.
std::size_t Utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  std::size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  if (i + length > text.size()) return 0;
  if (byte(i + 1) < low || byte(i + 1) > high) return 0;
  for (std::size_t k = 2; k < length; ++k) {
    if (byte(i + k) < 0x80 || byte(i + k) > 0xBF) return 0;
  }
  return length;
}

// U+0080 .. U+009F, the C1 controls, are controls too.
bool IsC1(std::string_view text, std::size_t i) {
  return static_cast<unsigned char>(text[i]) == 0xC2 &&
         static_cast<unsigned char>(text[i + 1]) <= 0x9F;
}

// A character printed as it is: ASCII, no control, no backslash.
bool IsPlain(unsigned char c) { return c >= 0x20 && c < 0x7F && c != '\\'; }

void AppendEscaped(std::string& out, unsigned char c) {
  char text[5];
  std::snprintf(text, sizeof text, "\\x%02x", c);
  out += text;
}

}  // namespace

std::string Printable(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\\') {
      out += "\\\\";
      ++i;
    } else if (c < 0x20 || c == 0x7F) {
      AppendEscaped(out, c);
      ++i;
    } else if (c < 0x80) {
      // The plain characters from here on, taken at once.
      std::size_t end = i + 1;
      while (end < text.size() && IsPlain(static_cast<unsigned char>(text[end]))) ++end;
      out.append(text.substr(i, end - i));
      i = end;
    } else if (const std::size_t length = Utf8SequenceLength(text, i);
               length > 0 && !IsC1(text, i)) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      AppendEscaped(out, c);
      ++i;
    }
  }
  return out;
}

std::string ValidUtf8(std::string_view text) {
  std::string out;
  std::size_t i = 0;
  while (i < text.size()) {
    if (const std::size_t length = Utf8SequenceLength(text, i); length > 0) {
      out.append(text.substr(i, length));
      i += length;
    } else {
      out += "\xEF\xBF\xBD";
      ++i;
    }
  }
  return out;
}

}  // namespace convert
