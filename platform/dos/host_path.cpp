/*
 * Cuts a host path at its last "/" into directory and name, and joins such a pair again.
 */
#include "platform/dos/host_path.h"

namespace platform::dos {

std::string HostDirectoryOf(std::string_view hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  if (slash == std::string_view::npos) return ".";
  // A slash at index 0 is the root itself: "/a" gives "/", where the cut alone would give an empty
  // string.
  return slash == 0 ? "/" : std::string(hostPath.substr(0, slash));
}

std::string_view HostNameOf(std::string_view hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

std::string JoinHostPath(const std::string& dir, std::string_view name) {
  std::string path;
  path.reserve(dir.size() + 1 + name.size());
  path = dir;
  if (path.empty() || path.back() != '/') path.push_back('/');
  path.append(name);
  return path;
}

}  // namespace platform::dos
