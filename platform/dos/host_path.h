#pragma once
// Host paths taken apart and put together, as text: nothing is resolved.
#include <string>
#include <string_view>

namespace platform::dos {

// The directory part of a host path (up to its last "/", "/" for the root,
// "." for a bare name) and the name after it.
std::string HostDirectoryOf(std::string_view hostPath);
std::string_view HostNameOf(std::string_view hostPath);

// A host directory and a name in it joined by one "/".
std::string JoinHostPath(const std::string& dir, std::string_view name);

}  // namespace platform::dos
