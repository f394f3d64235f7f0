#pragma once
// DOS (8.3) names of host entries: a name that is a valid 8.3 name once
// upper-cased is itself in upper case; any other name, and the later of two
// names with the same upper-case form (in byte order when a directory is
// first read, in time after that), gets a generated alias in the manner of
// VFAT (up to six characters of the base, "~" and a number, up to three of
// the last extension). Once a directory has been read, its names stay for
// the run: an entry keeps its DOS name, and a new one is named around the
// names already given.
#include <sys/types.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace platform::dos {

// True when the upper-cased name is a valid 8.3 DOS name.
bool IsValid83(std::string_view name);

// A DOS name held in place, zero-padded so that comparing the whole array
// byte by byte (BytesInOrder) orders names (a shorter name before its
// extensions).
struct DosKey {
  char Text[12] = {};
  std::uint8_t Len = 0;
  std::string_view View() const { return {Text, Len}; }
};

// The bytes from p as one number that compares as the bytes do, the first
// difference deciding, whatever the machine's byte order.
template <typename Word>
Word BytesInOrder(const char* p) {
  Word word;
  std::memcpy(&word, p, sizeof word);
  if constexpr (std::endian::native == std::endian::little) {
    if constexpr (sizeof word == 8)
      return __builtin_bswap64(word);
    else
      return __builtin_bswap32(word);
  }
  return word;
}

inline bool operator==(const DosKey& a, const DosKey& b) {
  return std::memcmp(a.Text, b.Text, sizeof a.Text) == 0;
}

// The text in upper case as a key (its first 12 characters).
DosKey KeyOf(std::string_view text);

// Which directory a reading is of, for the run. A directory removed and made
// again is another one, even where the host gives it the old inode number:
// the inode's generation and birth time tell them apart where the host keeps
// them (0 where it does not).
struct DirIdentity {
  dev_t Dev = 0;
  ino_t Ino = 0;
  std::uint64_t Generation = 0;
  std::int64_t Birth = 0;  // nanoseconds since the epoch
  bool operator==(const DirIdentity&) const = default;
};

// The DOS names of the entries of directory id as read now, dos[i] for
// hostNames[i] (the names without "." and ".."), and their indexes in DOS
// order, the order of find-first and find-next. The first reading in the
// run gives valid 8.3 names in upper case, and the others and the later of
// two equal upper-case forms a generated alias NAME~N.EXT, given in the byte
// order of the host names. Later readings keep every name given before: an
// entry keeps its DOS name; a new entry takes its own upper-case form when
// no entry has it and it was never an alias here, and otherwise gets the
// alias of the lowest number that no entry has and no entry ever had in this
// directory during the run (new entries in the byte order of their host
// names). A host name that comes back gets its old DOS name unless another
// entry has taken it meanwhile.
void DosNamesOfDirectory(const DirIdentity& id, const std::vector<std::string_view>& hostNames,
                         std::vector<DosKey>& dos, std::vector<std::uint32_t>& order);

}  // namespace platform::dos
