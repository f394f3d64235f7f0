#include "platform/dos/names.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/strings.h"

namespace platform::dos {
namespace {

DosKey KeyOf(std::string_view text) {
  DosKey key;
  key.Len = static_cast<std::uint8_t>(std::min(text.size(), sizeof key.Text));
  for (std::size_t i = 0; i < key.Len; ++i) key.Text[i] = UpCase(text[i]);
  return key;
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

std::size_t DigitsOf(std::uint32_t n) {
  std::size_t digits = 1;
  while (n >= 10) {
    n /= 10;
    ++digits;
  }
  return digits;
}

// Generates aliases that no other name of the directory has. Every stem
// (base and extension) keeps the next number to try, so a directory full of
// similar long names costs no repeated probing.
struct AliasMaker {
  const std::vector<DosKey>& Dos;
  const std::vector<std::uint32_t>& Kept;  // sorted by DOS name
  std::unordered_set<std::string_view> Made;
  std::unordered_map<std::string, std::uint32_t> NextNumber;

  bool Taken(const DosKey& key) const {
    const auto it = std::lower_bound(Kept.begin(), Kept.end(), key,
                                     [&](std::uint32_t i, const DosKey& k) { return Dos[i] < k; });
    if (it != Kept.end() && Dos[*it] == key) return true;
    return Made.count(key.View()) != 0;
  }

  // The alias of a host name; it is stored in slot and remembered as taken.
  void Make(std::string_view host, DosKey& slot) {
    while (!host.empty() && host.front() == '.') host.remove_prefix(1);
    const std::size_t dot = host.rfind('.');
    const std::string base = ValidCharsOf(host.substr(0, dot), 6);
    const std::string ext =
        dot == std::string_view::npos ? std::string() : ValidCharsOf(host.substr(dot + 1), 3);
    std::uint32_t& next = NextNumber[base + "." + ext];
    if (next == 0) next = 1;
    for (;; ++next) {
      const std::string number = std::to_string(next);
      if (number.size() > 7) return;  // cannot happen below ten million names
      std::string text = base.substr(0, std::min(base.size(), 7 - DigitsOf(next)));
      text += "~" + number;
      if (!ext.empty()) text += "." + ext;
      const DosKey key = KeyOf(text);
      if (!Taken(key)) {
        slot = key;
        Made.insert(slot.View());
        ++next;
        return;
      }
    }
  }
};

}  // namespace

bool IsDosNameChar(char c) {
  const auto u = static_cast<unsigned char>(c);
  if (u <= 0x20 || u >= 0x7F) return false;
  return std::string_view(".\"/\\[]:;=,+*?<>|").find(c) == std::string_view::npos;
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

void AssignDosNames(const std::vector<std::string_view>& hostNames, std::vector<DosKey>& dos,
                    std::vector<std::uint32_t>& order) {
  const auto n = static_cast<std::uint32_t>(hostNames.size());
  dos.assign(n, DosKey());
  std::vector<std::uint32_t> kept;
  std::vector<std::uint32_t> aliased;
  for (std::uint32_t i = 0; i < n; ++i) {
    if (IsValid83(hostNames[i])) {
      dos[i] = KeyOf(hostNames[i]);
      kept.push_back(i);
    } else {
      aliased.push_back(i);
    }
  }
  // Of names with the same upper-case form, the first in byte order keeps it.
  std::sort(kept.begin(), kept.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (!(dos[a] == dos[b])) return dos[a] < dos[b];
    return hostNames[a] < hostNames[b];
  });
  std::size_t keep = 0;
  for (std::size_t k = 0; k < kept.size(); ++k) {
    if (keep > 0 && dos[kept[keep - 1]] == dos[kept[k]]) {
      aliased.push_back(kept[k]);
    } else {
      kept[keep++] = kept[k];
    }
  }
  kept.resize(keep);

  // Aliases are given in the byte order of the host names.
  std::sort(aliased.begin(), aliased.end(),
            [&](std::uint32_t a, std::uint32_t b) { return hostNames[a] < hostNames[b]; });
  AliasMaker maker{dos, kept, {}, {}};
  for (std::uint32_t i : aliased) maker.Make(hostNames[i], dos[i]);

  std::sort(aliased.begin(), aliased.end(),
            [&](std::uint32_t a, std::uint32_t b) { return dos[a] < dos[b]; });
  order.resize(n);
  std::merge(kept.begin(), kept.end(), aliased.begin(), aliased.end(), order.begin(),
             [&](std::uint32_t a, std::uint32_t b) { return dos[a] < dos[b]; });
}

std::vector<DosName> DosNamesOf(std::vector<std::string> hostNames) {
  std::erase_if(hostNames, [](const std::string& s) { return s == "." || s == ".."; });
  const std::vector<std::string_view> views(hostNames.begin(), hostNames.end());
  std::vector<DosKey> dos;
  std::vector<std::uint32_t> order;
  AssignDosNames(views, dos, order);
  std::vector<DosName> names;
  names.reserve(order.size());
  for (std::uint32_t i : order) names.push_back({hostNames[i], std::string(dos[i].View())});
  return names;
}

}  // namespace platform::dos
