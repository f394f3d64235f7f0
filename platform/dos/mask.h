#pragma once
// The DOS mask match and the search attribute rules of find-first.
#include <array>
#include <cstdint>
#include <string_view>

namespace platform::dos {

// A mask in the 8 + 3 form DOS matches against: base and extension padded
// with blanks, "*" turned into "?" up to the end of its part, letters in
// upper case. An empty mask matches nothing.
struct ParsedMask {
  std::array<char, 11> Pattern{};
  bool Empty = true;
};

ParsedMask ParseMask(std::string_view mask);
bool MatchMask(std::string_view name, const ParsedMask& mask);

// The DOS mask match: both split into an 8-character base and a
// 3-character extension, "*" fills the rest of its part with "?", "?"
// matches any character or the padding, letters without regard to case.
// A name splits at its last dot ("." and ".." are bases); a mask at its
// first, and a part longer than its field is cut.
bool MatchMask(std::string_view name, std::string_view mask);

// The search attribute rules: normal files always; hidden, system and
// directory entries only when their bits are in the search attribute.
// Read-only and archive restrict nothing.
bool AttrAdmitted(std::uint8_t entryAttr, std::uint8_t searchAttr);

}  // namespace platform::dos
