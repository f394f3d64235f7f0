#include "platform/dos/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/runtime_error.h"

namespace platform::dos {
namespace {

// The host path of the hidden file of the rewrite in progress.
std::string pending;

void ErasePending() {
  if (!pending.empty()) unlink(pending.c_str());
  pending.clear();
}

void EndPending(bool erase) {
  if (erase) ErasePending();
  pending.clear();
  RemoveExitHook(ErasePending);
}

// Makes the rename in the directory of hostPath durable.
void SyncDirectoryOf(const std::string& hostPath) {
  const std::size_t slash = hostPath.rfind('/');
  const std::string dir = slash == 0 || slash == std::string::npos ? "/" : hostPath.substr(0, slash);
  const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

// The replaced file's mode, and its owner where the host allows it (only
// the superuser may give a file away).
void CopyOwnership(int fd, std::string_view name) {
  std::string host;
  struct stat st {};
  if (ResolvePath(name, host) != kOk || stat(host.c_str(), &st) != 0) return;
  if (fchown(fd, st.st_uid, st.st_gid) != 0) {
    // The caller keeps the file; the mode below still applies.
  }
  fchmod(fd, st.st_mode & 07777);
}

}  // namespace

std::string ReplacementName(std::string_view name) {
  const std::size_t split = name.find_last_of("\\/:");
  const std::size_t start = split == std::string_view::npos ? 0 : split + 1;
  const std::string_view file = name.substr(start);
  std::string hidden(name.substr(0, start));
  hidden += '.';
  for (char c : file.substr(0, std::min(file.find('.'), file.size()))) hidden += UpCase(c);
  hidden += ".$$$";
  // Too long for a path: one shared hidden name in the same directory, never
  // a name a user's own file might have.
  if (hidden.size() > kMaxPath) hidden = std::string(name.substr(0, start)) + ".$$$";
  return hidden;
}

int CreateReplacement(File& f, std::string_view name, std::uint32_t recordSize) {
  const int error = CreateFile(f, ReplacementName(name), recordSize);
  if (error != kOk) return error;
  pending = f.HostPath;
  AddExitHook(ErasePending);
  CopyOwnership(f.Fd, name);
  return kOk;
}

int CommitReplacement(File& f, std::string_view name) {
  Flush(f);
  Close(f);
  std::string target;
  int error = ResolvePath(name, target);
  // A symbolic link stays a link: the file it leads to is replaced.
  char real[PATH_MAX];
  if (error == kOk && realpath(target.c_str(), real) != nullptr) target = real;
  if (error == kOk && std::rename(pending.c_str(), target.c_str()) != 0) error = OpenError(errno);
  if (error == kOk) SyncDirectoryOf(target);
  EndPending(error != kOk);
  return error;
}

bool IsSameFile(const File& f, std::string_view name) {
  std::string host;
  struct stat open {}, named {};
  return ResolvePath(name, host) == kOk && fstat(f.Fd, &open) == 0 &&
         stat(host.c_str(), &named) == 0 && open.st_dev == named.st_dev &&
         open.st_ino == named.st_ino;
}

}  // namespace platform::dos
