#include "program/named_binding.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/dos/errors.h"
#include "platform/dos/host_path.h"
#include "program/named_messages.h"
#include "program/named_verdicts.h"

namespace program {
namespace dos = platform::dos;

namespace {

// Binds the file the path names now, in the held directory when the path
// is of that directory.
int Bind(dos::BoundFile& b, const std::string& path, HeldDirectory& held) {
  if (held.Fd.Value >= 0 && dos::HostDirectoryOf(path) == held.Part &&
      dos::BindInDirectory(b, std::move(held.Fd), held.Real, path) == dos::kOk) {
    return dos::kOk;
  }
  return dos::BindHostPath(b, path);
}

// Binds the FILE and finds why it cannot be used, if it cannot.
void BindNamed(Named& n, bool forWriting, HeldDirectory& held) {
  // A descriptor's link would convert whatever file it has open, its
  // backup named after the link.
  if (dos::ThroughDescriptorLink(n.Path)) {
    n.Problem = texts::kNameTheFile;
    return;
  }
  // The common case with the binding's own status; any other is looked at
  // by its path for its reason.
  if (Bind(n.File, n.Path, held) == dos::kOk) {
    const FileStatus status{n.File.Mode, n.File.Size};
    const UseProblems problems =
        ProblemsOf(n.File.Directory.Value, n.File.Name, status, forWriting);
    if (problems.Read.empty() && problems.Write.empty()) return;
  }
  n.File = dos::BoundFile();
  struct stat st {};
  if (stat(n.Path.c_str(), &st) != 0) {
    n.Problem = std::strerror(errno);
    return;
  }
  const UseProblems problems =
      ProblemsOf(AT_FDCWD, n.Path, FileStatus{st.st_mode, st.st_size}, forWriting);
  n.Problem = problems.Read;
  n.WriteProblem = problems.Write;
  if (n.Problem.empty()) {
    errno = 0;
    if (const int code = dos::BindHostPath(n.File, n.Path); code != dos::kOk) {
      n.Problem = BindProblem(code, n.Path);
    }
  }
}

}  // namespace

std::string BindProblem(int code, const std::string& path) {
  const int error = errno;
  // A binding refused without a reason of the system's: the name came to
  // mean another file (a link swapped) while it was looked up.
  struct stat st {};
  if (code == dos::kFileNotFound && error != ENOENT && stat(path.c_str(), &st) == 0) {
    return std::string(texts::kNameChanged);
  }
  return std::strerror(error);
}

bool IdAt(const std::string& path, FileId& id) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

std::vector<Named> BindAll(const std::vector<std::string>& files, bool forWriting,
                           HeldDirectory& held) {
  std::vector<Named> named;
  named.reserve(files.size());
  for (const std::string& path : files) {
    Named& n = named.emplace_back();
    n.Path = path;
    BindNamed(n, forWriting, held);
    LetGo(n.File, held);
  }
  return named;
}

std::string Rebind(Named& n, HeldDirectory& held) {
  dos::BoundFile now;
  const int code = Bind(now, n.Path, held);
  if (code == dos::kOk && now.Device == n.File.Device && now.Inode == n.File.Inode) {
    n.File = std::move(now);
    return "";
  }
  if (code == dos::kOk || code == dos::kFileNotFound || code == dos::kPathNotFound) {
    return std::string(texts::kReplaced);
  }
  return BindProblem(code, n.Path);
}

void LetGo(dos::BoundFile& b, HeldDirectory& held) {
  held.Fd.Reset();
  if (b.Plain && b.Directory.Value >= 0) {
    held.Part = b.NamedIn;
    held.Real = dos::HostDirectoryOf(b.HostPath);
    held.Fd = std::move(b.Directory);
  }
  b.Directory.Reset();
  b.NamedDirectory.Reset();
}

int OpenForReading(const Named& n, std::string& problem) {
  const int fd = open(n.Path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_dev != n.File.Device || st.st_ino != n.File.Inode) {
    problem = fd < 0 ? std::strerror(errno) : std::string(texts::kReplaced);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

}  // namespace program
