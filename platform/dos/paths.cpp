#include "platform/dos/paths.h"

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <vector>

#include "platform/dos/errors.h"
#include "platform/dos/host_dir.h"
#include "platform/dos/host_path.h"
#include "platform/dos/names.h"

namespace platform::dos {
namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The host path of the working directory, or empty when it cannot be had.
std::string WorkingDir() {
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return {};
  return buffer;
}

// The parts of path before, between and after its separators (so "A\" is
// "A" and an empty part); an empty path has none.
std::vector<std::string_view> SplitPath(std::string_view path, std::string_view separators) {
  std::vector<std::string_view> parts;
  if (path.empty()) return parts;
  for (;;) {
    const std::size_t cut = path.find_first_of(separators);
    parts.push_back(path.substr(0, cut));
    if (cut == std::string_view::npos) return parts;
    path.remove_prefix(cut + 1);
  }
}

// Removes a drive prefix; a drive other than C is 15.
int TakeDrive(std::string_view& path) {
  if (path.size() < 2 || path[1] != ':') return kOk;
  if (UpCase(path[0]) != 'C') return kInvalidDrive;
  path.remove_prefix(2);
  return kOk;
}

// Characters that no host entry created through DOS may have in its name.
bool IsNewNameOk(std::string_view name) {
  return std::none_of(name.begin(), name.end(), [](char c) {
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7F || std::string_view("\"*:<>?|").find(c) != std::string_view::npos;
  });
}

// The host name of the entry whose DOS name is component; empty for none.
std::string HostNameForDosName(const HostDir& dir, std::string_view component) {
  if (component.size() > 12) return {};
  for (std::size_t i = 0; i < dir.Dos.size(); ++i) {
    if (SameUpCase(dir.Dos[i].View(), component)) return std::string(dir.Views[i]);
  }
  return {};
}

// Walks the components of path (after its drive) from the root or the
// working directory. The last component may name a new entry when allowNew.
int Walk(std::string_view path, bool allowNew, std::string& hostPath) {
  std::string host = "/";
  if (path.empty() || !IsSeparator(path.front())) {
    host = WorkingDir();
    if (host.empty()) return kPathNotFound;
  } else {
    path.remove_prefix(1);
  }
  // A trailing backslash asks for a directory, and the host path keeps it.
  const bool trailing = !path.empty() && IsSeparator(path.back());
  if (trailing) path.remove_suffix(1);
  const std::vector<std::string_view> components = SplitPath(path, "\\/");
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::string_view component = components[i];
    const bool last = i + 1 == components.size();
    if (component.empty()) return kPathNotFound;
    if (component == ".") continue;
    if (component == "..") {
      if (host == "/") return kPathNotFound;
      host.erase(std::max<std::size_t>(host.rfind('/'), 1));
      continue;
    }
    HostDir dir;
    if (const int error = ReadHostDir(host, dir); error != kOk) return error;
    std::string name = HostNameForDosName(dir, component);
    if (name.empty()) {
      if (!last || !allowNew || !IsNewNameOk(component)) return kPathNotFound;
      name = component;
    }
    host = JoinHostPath(host, name);
  }
  if (trailing && host != "/") host.push_back('/');
  hostPath = host;
  return kOk;
}

// The DOS name of the entry hostName in the read directory dir; empty when
// the directory does not list it.
std::string DosNameIn(const HostDir& dir, std::string_view hostName) {
  const auto it = std::find(dir.Views.begin(), dir.Views.end(), hostName);
  if (it == dir.Views.end()) return {};
  return std::string(dir.Dos[static_cast<std::size_t>(it - dir.Views.begin())].View());
}

}  // namespace

bool GetCurrentDir(int drive, String<80>& dir) {
  if (drive != 0 && drive != kCurrentDrive) return false;
  const std::string cwd = WorkingDir();
  if (cwd.empty() || cwd.front() != '/') return false;
  std::string dos = "C:";
  std::string parent = "/";
  for (const std::string_view name : SplitPath(std::string_view(cwd).substr(1), "/")) {
    HostDir listing;
    if (ReadHostDir(parent, listing) != kOk) return false;
    const std::string dosName = DosNameIn(listing, name);
    if (dosName.empty()) return false;
    dos += "\\" + dosName;
    if (dos.size() > kMaxCurrentDir) return false;
    parent = JoinHostPath(parent, name);
  }
  if (dos == "C:") dos = "C:\\";
  Assign(dir, dos);
  return true;
}

int ResolvePath(std::string_view dosPath, std::string& hostPath) {
  if (dosPath.empty() || dosPath.size() > kMaxPath) return kPathNotFound;
  if (const int error = TakeDrive(dosPath); error != kOk) return error;
  return Walk(dosPath, true, hostPath);
}

int ResolveDirectory(std::string_view dosDir, std::string& hostPath) {
  if (dosDir.size() > kMaxPath) return kPathNotFound;
  if (const int error = TakeDrive(dosDir); error != kOk) return error;
  return Walk(dosDir, false, hostPath);
}

PathSplit SplitDirectory(std::string_view path, DirectoryEnd end) {
  std::size_t cut = std::string_view::npos;
  if (end == DirectoryEnd::AtBackslashOrColon) {
    cut = path.find_last_of("\\:");
  } else if (end == DirectoryEnd::AtBackslash) {
    cut = path.rfind('\\');
  } else {
    cut = path.find_last_of("\\/");
    if (cut == std::string_view::npos && path.size() >= 2 && path[1] == ':') cut = 1;
  }
  const std::size_t split = cut == std::string_view::npos ? 0 : cut + 1;
  return {path.substr(0, split), path.substr(split)};
}

}  // namespace platform::dos
