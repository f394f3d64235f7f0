#pragma once
// DOS (8.3) names of host entries: a name that is a valid 8.3 name once
// upper-cased is itself in upper case; any other name, and the later of two
// names with the same upper-case form, gets a generated alias in the manner
// of VFAT (up to six characters of the base, "~" and a number, up to three
// of the last extension).
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// True when the upper-cased name is a valid 8.3 DOS name.
bool IsValid83(std::string_view name);

// True for the characters a DOS name may hold: printable ASCII other than a
// blank and . " / \ [ ] : ; = , + * ? < >, |.
bool IsDosNameChar(char c);

// A DOS name held in place, zero-padded so that comparing the whole array
// orders names byte by byte (a shorter name before its extensions).
struct DosKey {
  char Text[12] = {};
  std::uint8_t Len = 0;
  std::string_view View() const { return {Text, Len}; }
};

inline bool operator<(const DosKey& a, const DosKey& b) {
  return std::memcmp(a.Text, b.Text, sizeof a.Text) < 0;
}
inline bool operator==(const DosKey& a, const DosKey& b) {
  return std::memcmp(a.Text, b.Text, sizeof a.Text) == 0;
}

struct DosName {
  std::string Host;  // the host entry's name
  std::string Dos;   // its DOS name
};

// The DOS names of one directory's host entries (the names without "." and
// ".."): valid 8.3 names in upper case, the others and the later of two
// equal upper-case forms a generated alias NAME~N.EXT, given in the byte
// order of the host names. The result is sorted by DOS name.
std::vector<DosName> DosNamesOf(std::vector<std::string> hostNames);

// The same for the find service without copies: dos[i] is the DOS name of
// hostNames[i] and order lists the indexes sorted by DOS name.
void AssignDosNames(const std::vector<std::string_view>& hostNames, std::vector<DosKey>& dos,
                    std::vector<std::uint32_t>& order);

}  // namespace platform::dos
