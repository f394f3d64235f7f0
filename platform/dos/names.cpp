#include "platform/dos/names.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <numeric>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/strings.h"

namespace platform::dos {
namespace {

// The characters a DOS name may hold: printable ASCII other than a blank
// and . " / \ [ ] : ; = , + * ? < > |.
bool IsDosNameChar(char c) {
  static constexpr auto kAllowed = [] {
    std::array<bool, 256> allowed{};
    for (int u = 0x21; u < 0x7F; ++u) allowed[u] = true;
    for (char bad : std::string_view(".\"/\\[]:;=,+*?<>|")) {
      allowed[static_cast<unsigned char>(bad)] = false;
    }
    return allowed;
  }();
  return kAllowed[static_cast<unsigned char>(c)];
}

// Up to max DOS name characters of text, upper-cased; the others are left out.
std::string ValidCharsOf(std::string_view text, std::size_t max) {
  std::string out;
  for (char c : text) {
    if (out.size() == max) break;
    if (IsDosNameChar(c)) out.push_back(UpCase(c));
  }
  return out;
}

struct KeyHash {
  std::size_t operator()(const DosKey& key) const {
    std::uint64_t a;
    std::uint32_t b;
    std::memcpy(&a, key.Text, 8);
    std::memcpy(&b, key.Text + 8, 4);
    return static_cast<std::size_t>((a ^ (std::uint64_t{b} << 29)) * 0x9E3779B97F4A7C15ULL >> 7);
  }
};

// "P~N.E" in place: prefix, "~", the number, and the extension if any.
DosKey AliasKey(std::string_view prefix, std::uint32_t number, std::string_view ext) {
  char digits[10];
  std::size_t count = 0;
  do {
    digits[count++] = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number > 0);
  DosKey key;
  std::size_t n = 0;
  for (char c : prefix) key.Text[n++] = c;
  key.Text[n++] = '~';
  while (count > 0) key.Text[n++] = digits[--count];
  if (!ext.empty()) {
    key.Text[n++] = '.';
    for (char c : ext) key.Text[n++] = c;
  }
  key.Len = static_cast<std::uint8_t>(n);
  return key;
}

// Generates aliases that no other name of the directory has: for each host
// name the smallest free number. An alias holds a "~", so only the valid
// names with a "~" and the aliases made so far can be in its way. The
// aliases of one shape (prefix, extension, number of digits) are handed out
// in rising order, so each shape remembers the first number not yet known to
// be taken: a directory full of similar long names costs no repeated probing.
struct AliasMaker {
  std::unordered_set<DosKey, KeyHash> Taken;
  std::unordered_map<DosKey, std::uint32_t, KeyHash> NextOfShape;

  // The alias of a host name; it is stored in slot and remembered as taken.
  void Make(std::string_view host, DosKey& slot) {
    while (!host.empty() && host.front() == '.') host.remove_prefix(1);
    const std::size_t dot = host.rfind('.');
    const std::string base = ValidCharsOf(host.substr(0, dot), 6);
    const std::string ext =
        dot == std::string_view::npos ? std::string() : ValidCharsOf(host.substr(dot + 1), 3);
    std::uint32_t first = 1;
    for (std::size_t digits = 1; digits <= 7; ++digits, first *= 10) {
      const std::string_view prefix = std::string_view(base).substr(0, 7 - digits);
      // the shape's key: the prefix, "~", the number of digits, the extension
      std::uint32_t& next = NextOfShape[AliasKey(prefix, static_cast<std::uint32_t>(digits), ext)];
      for (next = std::max(next, first); next < first * 10; ++next) {
        const DosKey key = AliasKey(prefix, next, ext);
        if (Taken.insert(key).second) {
          slot = key;
          ++next;
          return;
        }
      }
    }
  }
};

// A DOS name as two numbers in byte order beside the index of its entry:
// pairs sort by integer comparisons, without chasing indexes.
struct Slot {
  std::uint64_t Hi = 0;
  std::uint32_t Lo = 0;
  std::uint32_t Index = 0;
};

Slot SlotOf(const DosKey& key, std::uint32_t index) {
  return {BytesInOrder<std::uint64_t>(key.Text), BytesInOrder<std::uint32_t>(key.Text + 8), index};
}

bool SameKey(const Slot& a, const Slot& b) { return a.Hi == b.Hi && a.Lo == b.Lo; }
bool KeyLess(const Slot& a, const Slot& b) { return a.Hi != b.Hi ? a.Hi < b.Hi : a.Lo < b.Lo; }

// The indexes of dos sorted by DOS name.
void SortByDosName(const std::vector<DosKey>& dos, std::vector<std::uint32_t>& order) {
  std::vector<Slot> slots(dos.size());
  for (std::uint32_t i = 0; i < slots.size(); ++i) slots[i] = SlotOf(dos[i], i);
  std::sort(slots.begin(), slots.end(), KeyLess);
  order.resize(slots.size());
  for (std::size_t k = 0; k < slots.size(); ++k) order[k] = slots[k].Index;
}

bool HasTilde(const DosKey& key) { return key.View().find('~') != std::string_view::npos; }

// The first eight bytes of a name, zero-padded, as a number in byte order:
// names whose numbers differ compare as the numbers do.
std::uint64_t PrefixOf(std::string_view name) {
  char bytes[8] = {};
  std::memcpy(bytes, name.data(), std::min(name.size(), sizeof bytes));
  return BytesInOrder<std::uint64_t>(bytes);
}

// The indexes 0..count-1 sorted by nameOf(index), byte by byte: by the
// prefixes, and by the whole names where the prefixes are equal.
template <typename NameOf>
std::vector<std::uint32_t> InByteOrder(std::size_t count, NameOf nameOf) {
  struct Prefixed {
    std::uint64_t Prefix;
    std::uint32_t Index;
  };
  std::vector<Prefixed> slots(count);
  for (std::uint32_t i = 0; i < count; ++i) slots[i] = {PrefixOf(nameOf(i)), i};
  std::sort(slots.begin(), slots.end(), [&](const Prefixed& a, const Prefixed& b) {
    if (a.Prefix != b.Prefix) return a.Prefix < b.Prefix;
    return nameOf(a.Index) < nameOf(b.Index);
  });
  std::vector<std::uint32_t> order(count);
  for (std::size_t k = 0; k < count; ++k) order[k] = slots[k].Index;
  return order;
}

// The indexes of the names sorted by host name, byte by byte.
std::vector<std::uint32_t> ByHostName(const std::vector<std::string_view>& hostNames) {
  return InByteOrder(hostNames.size(), [&](std::uint32_t i) { return hostNames[i]; });
}

// The names of a directory's first reading: valid 8.3 names in upper case,
// the others and the later of two equal upper-case forms a generated alias,
// given in the byte order of the host names. alias[i] tells which; order
// is the indexes in DOS order.
void NameFirstReading(const std::vector<std::string_view>& hostNames, std::vector<DosKey>& dos,
                      std::vector<bool>& alias, std::vector<std::uint32_t>& order) {
  const auto n = static_cast<std::uint32_t>(hostNames.size());
  dos.assign(n, DosKey());
  alias.assign(n, false);
  std::vector<Slot> kept;
  std::vector<std::uint32_t> aliased;
  kept.reserve(n);
  for (std::uint32_t i = 0; i < n; ++i) {
    if (IsValid83(hostNames[i])) {
      dos[i] = KeyOf(hostNames[i]);
      kept.push_back(SlotOf(dos[i], i));
    } else {
      aliased.push_back(i);
    }
  }
  // Of names with the same upper-case form, the first in byte order keeps it.
  std::sort(kept.begin(), kept.end(), [&](const Slot& a, const Slot& b) {
    if (!SameKey(a, b)) return KeyLess(a, b);
    return hostNames[a.Index] < hostNames[b.Index];
  });
  std::size_t keep = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (keep > 0 && SameKey(kept[keep - 1], kept[k])) {
      aliased.push_back(kept[k].Index);
    } else {
      kept[keep++] = kept[k];
    }
  }
  kept.resize(keep);

  // Aliases are given in the byte order of the host names.
  std::sort(aliased.begin(), aliased.end(),
            [&](std::uint32_t a, std::uint32_t b) { return hostNames[a] < hostNames[b]; });
  AliasMaker maker;
  maker.Taken.reserve(aliased.size() * 2);
  for (const Slot& slot : kept) {
    if (HasTilde(dos[slot.Index])) maker.Taken.insert(dos[slot.Index]);
  }
  std::vector<Slot> made;
  made.reserve(aliased.size());
  for (const std::uint32_t i : aliased) {
    maker.Make(hostNames[i], dos[i]);
    alias[i] = true;
    made.push_back(SlotOf(dos[i], i));
  }
  // The kept names are in DOS order already; the aliases join them there.
  std::sort(made.begin(), made.end(), KeyLess);
  std::vector<Slot> all(kept.size() + made.size());
  std::merge(kept.begin(), kept.end(), made.begin(), made.end(), all.begin(), KeyLess);
  order.resize(all.size());
  for (std::size_t k = 0; k < all.size(); ++k) order[k] = all[k].Index;
}

bool IsAlias(std::string_view host, const DosKey& dos) {
  return !(IsValid83(host) && dos == KeyOf(host));
}

// What one directory's entries have been named during the run, removed
// entries included, sorted by host name (from the second reading on: the
// first one, which is all most directories get, keeps them in its own
// order). The host names lie in one buffer, so an entry costs 24 bytes and
// its name.
struct NameRecord {
  std::uint32_t Offset = 0;  // of the host name in DirNames::Hosts
  std::uint16_t Length = 0;
  DosKey Dos;
  bool Alias = false;    // Dos was generated
  bool Present = false;  // listed by the latest reading
};

struct DirNames {
  std::string Hosts;
  std::vector<NameRecord> Records;
  bool InHostOrder = true;

  void PutInHostOrder() {
    if (InHostOrder) return;
    const std::vector<std::uint32_t> order =
        InByteOrder(Records.size(), [&](std::uint32_t i) { return HostOf(Records[i]); });
    std::vector<NameRecord> sorted(Records.size());
    for (std::size_t k = 0; k < order.size(); ++k) sorted[k] = Records[order[k]];
    Records = std::move(sorted);
    InHostOrder = true;
  }

  std::string_view HostOf(const NameRecord& r) const { return {Hosts.data() + r.Offset, r.Length}; }

  // A record of a name listed now; the caller puts it in its place.
  NameRecord Add(std::string_view host, const DosKey& dos) {
    return Add(host, dos, IsAlias(host, dos));
  }
  NameRecord Add(std::string_view host, const DosKey& dos, bool alias) {
    NameRecord r;
    r.Offset = static_cast<std::uint32_t>(Hosts.size());
    r.Length = static_cast<std::uint16_t>(host.size());
    r.Dos = dos;
    r.Alias = alias;
    r.Present = true;
    Hosts.append(host);
    return r;
  }
};

struct IdentityHash {
  std::size_t operator()(const DirIdentity& id) const {
    constexpr std::uint64_t kMix = 0x9E3779B97F4A7C15ULL;
    std::uint64_t h = (std::uint64_t{id.Dev} * kMix) ^ id.Ino;
    h = ((h ^ id.Generation) * kMix) ^ static_cast<std::uint64_t>(id.Birth);
    return static_cast<std::size_t>((h * kMix) >> 7);
  }
};

// Every directory read during the run, with the names given in it.
std::unordered_map<DirIdentity, DirNames, IdentityHash>& NamedDirectories() {
  static std::unordered_map<DirIdentity, DirNames, IdentityHash> directories;
  return directories;
}

constexpr std::uint32_t kNoRecord = 0xFFFFFFFF;

// For each name, the index of its record or kNoRecord; names and records
// are walked side by side in host-name order.
std::vector<std::uint32_t> RecordsOf(const DirNames& names,
                                     const std::vector<std::string_view>& hostNames,
                                     const std::vector<std::uint32_t>& byHost) {
  std::vector<std::uint32_t> recordOf(hostNames.size(), kNoRecord);
  std::size_t r = 0;
  for (const std::uint32_t i : byHost) {
    while (r < names.Records.size() && names.HostOf(names.Records[r]) < hostNames[i]) ++r;
    if (r < names.Records.size() && names.HostOf(names.Records[r]) == hostNames[i]) {
      recordOf[i] = static_cast<std::uint32_t>(r);
    }
  }
  return recordOf;
}

// Names the entries that have no DOS name (unnamed, in host-name order)
// around the names in use and every name the directory has had: a valid
// name takes its own form when no entry has it and it was never an alias
// here; the others get the lowest free alias.
void NameUnnamed(const DirNames& names, const std::vector<std::string_view>& hostNames,
                 const std::vector<std::uint32_t>& unnamed,
                 std::unordered_set<DosKey, KeyHash>& inUse, std::vector<DosKey>& dos) {
  std::unordered_set<DosKey, KeyHash> pastAliases;
  for (const NameRecord& r : names.Records) {
    if (r.Alias) pastAliases.insert(r.Dos);
  }
  std::vector<std::uint32_t> aliased;
  for (const std::uint32_t i : unnamed) {
    const DosKey own = KeyOf(hostNames[i]);
    if (IsValid83(hostNames[i]) && !pastAliases.contains(own) && inUse.insert(own).second) {
      dos[i] = own;
    } else {
      aliased.push_back(i);
    }
  }
  if (aliased.empty()) return;
  AliasMaker maker;
  for (const DosKey& key : inUse) {
    if (HasTilde(key)) maker.Taken.insert(key);
  }
  for (const NameRecord& r : names.Records) {
    if (HasTilde(r.Dos)) maker.Taken.insert(r.Dos);
  }
  for (const std::uint32_t i : aliased) maker.Make(hostNames[i], dos[i]);
}

// A later reading of a directory: the entries named before keep their
// names, the others are named around them, and the records follow.
void NameAgain(DirNames& names, const std::vector<std::string_view>& hostNames,
               std::vector<DosKey>& dos) {
  names.PutInHostOrder();
  const std::vector<std::uint32_t> byHost = ByHostName(hostNames);
  const std::vector<std::uint32_t> recordOf = RecordsOf(names, hostNames, byHost);
  dos.assign(hostNames.size(), DosKey());
  std::vector<std::uint32_t> unnamed;  // new, or back with their name taken meanwhile
  std::vector<std::uint32_t> back;     // listed again after a reading without them
  for (const std::uint32_t i : byHost) {
    if (recordOf[i] == kNoRecord) {
      unnamed.push_back(i);
    } else if (names.Records[recordOf[i]].Present) {
      dos[i] = names.Records[recordOf[i]].Dos;
    } else {
      back.push_back(i);
    }
  }
  for (NameRecord& r : names.Records) r.Present = false;
  for (const std::uint32_t r : recordOf) {
    if (r != kNoRecord) names.Records[r].Present = true;
  }
  if (unnamed.empty() && back.empty()) return;

  std::unordered_set<DosKey, KeyHash> inUse;
  inUse.reserve(hostNames.size() * 2);
  for (const DosKey& key : dos) {
    if (key.Len > 0) inUse.insert(key);
  }
  bool lostTheirs = false;
  for (const std::uint32_t i : back) {
    if (inUse.insert(names.Records[recordOf[i]].Dos).second) {
      dos[i] = names.Records[recordOf[i]].Dos;
    } else {
      unnamed.push_back(i);
      lostTheirs = true;
    }
  }
  if (lostTheirs) {
    std::sort(unnamed.begin(), unnamed.end(),
              [&](std::uint32_t a, std::uint32_t b) { return hostNames[a] < hostNames[b]; });
  }
  NameUnnamed(names, hostNames, unnamed, inUse, dos);

  std::vector<NameRecord> added;
  for (const std::uint32_t i : unnamed) {
    if (recordOf[i] == kNoRecord) {
      added.push_back(names.Add(hostNames[i], dos[i]));
    } else {
      names.Records[recordOf[i]].Dos = dos[i];
      names.Records[recordOf[i]].Alias = IsAlias(hostNames[i], dos[i]);
    }
  }
  std::vector<NameRecord> merged(names.Records.size() + added.size());
  std::merge(
      names.Records.begin(), names.Records.end(), added.begin(), added.end(), merged.begin(),
      [&](const NameRecord& a, const NameRecord& b) { return names.HostOf(a) < names.HostOf(b); });
  names.Records = std::move(merged);
}

}  // namespace

DosKey KeyOf(std::string_view text) {
  DosKey key;
  key.Len = static_cast<std::uint8_t>(std::min(text.size(), sizeof key.Text));
  for (std::size_t i = 0; i < key.Len; ++i) key.Text[i] = UpCase(text[i]);
  return key;
}

bool IsValid83(std::string_view name) {
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  return std::all_of(base.begin(), base.end(), IsDosNameChar) &&
         std::all_of(ext.begin(), ext.end(), IsDosNameChar);
}

void DosNamesOfDirectory(const DirIdentity& id, const std::vector<std::string_view>& hostNames,
                         std::vector<DosKey>& dos, std::vector<std::uint32_t>& order) {
  const auto [it, first] = NamedDirectories().try_emplace(id);
  DirNames& names = it->second;
  if (first) {
    std::vector<bool> alias;
    NameFirstReading(hostNames, dos, alias, order);
    names.Records.reserve(hostNames.size());
    for (std::size_t i = 0; i < hostNames.size(); ++i) {
      names.Records.push_back(names.Add(hostNames[i], dos[i], alias[i]));
    }
    names.InHostOrder = false;
  } else {
    NameAgain(names, hostNames, dos);
    SortByDosName(dos, order);
  }
}

}  // namespace platform::dos
