#pragma once
// A temporary directory for a test, removed with everything in it at the end.
#include <set>
#include <string>
#include <string_view>

namespace testsupport {

struct TempDir {
  std::string Path;  // host path, no trailing slash
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  // Host path of a name inside the directory.
  std::string operator/(std::string_view name) const;
};

// Writes bytes to a host file (creating directories on the way).
void WriteHostFile(const std::string& path, std::string_view bytes);
std::string ReadHostFile(const std::string& path);
// The names of the entries of a host directory, dot files included.
std::set<std::string> NamesIn(const std::string& dir);

// The DOS form of a host path below the root: /tmp/x -> C:\TMP\X (names are
// taken as they are; for names that are valid 8.3 names). Deliberately not a
// call of the DOS path code: it is the plain reference the tests check
// GetCurrentDir, the resolver and the picker's paths against.
std::string DosPathOf(const std::string& hostPath);

// Runs the body with the working directory set to dir, and back.
struct ScopedCwd {
  std::string Saved;
  explicit ScopedCwd(const std::string& dir);
  ~ScopedCwd();
};

}  // namespace testsupport
