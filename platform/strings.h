#pragma once
// Length-prefixed texts of a fixed capacity N: a length byte, then N
// character bytes (DOS code page). The layout is the file format's, so a
// record's texts are read and written in place. Storing a longer text cuts
// it to the capacity; nothing ever fails for a text's length.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

namespace platform {

template <std::size_t N>
struct String {
  static_assert(N >= 1 && N <= 255, "a length byte holds 0..255");
  std::uint8_t Len = 0;
  char Chars[N] = {};
};

// The text; a damaged length byte above N gives all N characters.
template <std::size_t N>
std::string_view View(const String<N>& s) {
  return std::string_view(s.Chars, std::min<std::size_t>(s.Len, N));
}

template <std::size_t N>
std::size_t Length(const String<N>& s) {
  return std::min<std::size_t>(s.Len, N);
}

template <std::size_t N>
void Assign(String<N>& s, std::string_view text) {
  const std::size_t n = std::min(text.size(), N);
  if (n > 0) std::memmove(s.Chars, text.data(), n);
  s.Len = static_cast<std::uint8_t>(n);
}

template <std::size_t N>
void Append(String<N>& s, std::string_view text) {
  const std::size_t have = Length(s);
  const std::size_t n = std::min(text.size(), N - have);
  if (n > 0) std::memmove(s.Chars + have, text.data(), n);
  s.Len = static_cast<std::uint8_t>(have + n);
}

template <std::size_t N>
void Append(String<N>& s, char c) {
  Append(s, std::string_view(&c, 1));
}

template <std::size_t N>
String<N> Str(std::string_view text) {
  String<N> s;
  Assign(s, text);
  return s;
}

// Byte-for-byte equality of the texts (no case folding).
template <std::size_t N, std::size_t M>
bool Equal(const String<N>& a, const String<M>& b) {
  return View(a) == View(b);
}

template <std::size_t N>
bool Equal(const String<N>& a, std::string_view b) {
  return View(a) == b;
}

template <std::size_t N>
std::string ToStd(const String<N>& s) {
  return std::string(View(s));
}

// The last character, or 0 for an empty text.
template <std::size_t N>
char LastChar(const String<N>& s) {
  return Length(s) == 0 ? '\0' : s.Chars[Length(s) - 1];
}

// ASCII letters in upper case; other bytes unchanged.
inline char UpCase(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// The text with its ASCII letters in upper case.
inline std::string UpCased(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpCase(c);
  return upper;
}

// True when the texts are equal once their ASCII letters are upper-cased.
inline bool SameUpCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpCase(a[i]) != UpCase(b[i])) return false;
  }
  return true;
}

}  // namespace platform
