/*
 * Gives tests scratch space on the host: a directory under /tmp deleted along with its object,
 * whole-file reading and writing, and a working directory put back at the end of a scope. Declare
 * a ScopedCwd after the TempDir it enters: destructors run in reverse, so the old directory is
 * restored before the tree is removed.
 */
#include "tests/support/temp_dir.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace fs = std::filesystem;

namespace testsupport {

TempDir::TempDir() {
  std::string tmpl = std::string("/tmp/htXXXXXX");
  // mkdtemp writes the chosen name over the X's, so it needs a modifiable buffer.
  char* made = mkdtemp(tmpl.data());
  Path = made ? made : "";
}

TempDir::~TempDir() {
  std::error_code ec;
  // Give back write and search rights that a test may have taken away.
  for (auto it = fs::recursive_directory_iterator(Path, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec))
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(Path, ec);
}

std::string TempDir::operator/(std::string_view name) const {
  return Path + "/" + std::string(name);
}

void WriteHostFile(const std::string& path, std::string_view bytes) {
  // ofstream creates the file but not its directories.
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadHostFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::set<std::string> NamesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir)) names.insert(entry.path().filename());
  return names;
}

// "/tmp/a.txt" becomes "C:\TMP\A.TXT", and an empty path becomes the root, "C:\".
std::string DosPathOf(const std::string& hostPath) {
  std::string dos = "C:";
  for (char c : hostPath) {
    if (c == '/')
      dos.push_back('\\');
    else
      dos.push_back((c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c);
  }
  if (dos == "C:") dos += "\\";
  return dos;
}

ScopedCwd::ScopedCwd(const std::string& dir) {
  Saved = fs::current_path().string();
  fs::current_path(dir);
}

ScopedCwd::~ScopedCwd() {
  // The error_code form reports failure without throwing, which a destructor must not do.
  std::error_code ec;
  fs::current_path(Saved, ec);
}

}  // namespace testsupport
