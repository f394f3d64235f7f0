#include "platform/dos/host_path.h"

#include <string.h>

namespace platform::dos {
namespace {

// Where the last slash of the path is; npos when it has none.
std::size_t LastSlash(std::string_view hostPath) {
  if (hostPath.empty()) return std::string_view::npos;
  const void* slash = memrchr(hostPath.data(), '/', hostPath.size());
  return slash == nullptr
             ? std::string_view::npos
             : static_cast<std::size_t>(static_cast<const char*>(slash) - hostPath.data());
}

}  // namespace

std::string HostDirectoryOf(std::string_view hostPath) {
  const std::size_t slash = LastSlash(hostPath);
  if (slash == std::string_view::npos) return ".";
  return slash == 0 ? "/" : std::string(hostPath.substr(0, slash));
}

std::string_view HostNameOf(std::string_view hostPath) {
  const std::size_t slash = LastSlash(hostPath);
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
