#pragma once
// The DOS names a directory of the given host names gets at its first
// reading in the run, sorted by DOS name: the naming rule as a plain
// function of the names, for the tests that state the rule.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos/names.h"

namespace testsupport {

struct DosName {
  std::string Host;  // the host entry's name
  std::string Dos;   // its DOS name
};

// "." and ".." are left out. Each call names a directory of its own that no
// host directory can be (a birth time before the epoch), so every call is a
// first reading.
inline std::vector<DosName> FirstReadingNames(std::vector<std::string> hostNames) {
  static std::int64_t calls = 0;
  std::erase_if(hostNames, [](const std::string& s) { return s == "." || s == ".."; });
  const std::vector<std::string_view> views(hostNames.begin(), hostNames.end());
  platform::dos::DirIdentity id;
  id.Birth = -1 - calls++;
  std::vector<platform::dos::DosKey> dos;
  std::vector<std::uint32_t> order;
  platform::dos::DosNamesOfDirectory(id, views, dos, order);
  std::vector<DosName> names;
  names.reserve(order.size());
  for (const std::uint32_t i : order) names.push_back({hostNames[i], std::string(dos[i].View())});
  return names;
}

}  // namespace testsupport
