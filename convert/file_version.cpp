/*
 * Finds which other version a file fits by reading it once per layout whose record size divides
 * its size and judging the shape of each tree. TellOtherVersion adds error trapping around
 * OtherWholeVersion, which checks the descriptor and then filters what ShapesByVersion gathered. A
 * layout comes back only when exactly one other version fits.
 */
#include "convert/file_version.h"

#include <fcntl.h>
#include <unistd.h>

#include "convert/outcome.h"
#include "platform/dos/bound_file.h"
#include "platform/dos/errors.h"
#include "platform/dos/files.h"
#include "platform/runtime_error.h"

namespace convert {
namespace dos = platform::dos;

std::vector<VersionShape> ShapesByVersion(int fd, std::int64_t size, const std::string& name) {
  std::vector<VersionShape> shapes;
  for (const FileVersion& version : kFileVersions) {
    const RecordLayout& layout = version.Layout;
    if (size % layout.Size != 0) continue;
    const int pass = dos::Duplicate(fd);
    // Each pass has to start at the first record, wherever the pass before it left the position.
    if (pass < 0 || lseek(pass, 0, SEEK_SET) != 0) {
      if (pass >= 0) close(pass);
      platform::RunError(dos::kReadFault);
      return shapes;
    }
    dos::File file;
    dos::AttachFile(file, pass, name, layout.Size);
    shapes.push_back({&layout, ReadTreeShape(layout, file)});
    dos::Close(file);
  }
  return shapes;
}

bool IsWhole(const TreeShape& shape) {
  return !shape.FirstHasParent && shape.TreeRecords == shape.Records;
}

OtherVersion OtherWholeVersion(const dos::BoundFile& file, int readFd, const ConversionPair& pair) {
  dos::OwnedFd opened;
  if (readFd < 0) {
    opened.Reset(openat(file.Directory.Value, file.Name.c_str(),
                        O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (opened.Value < 0) return {};
    readFd = opened.Value;
  }
  struct stat st {};
  // The name may have come to mean another file since it was bound.
  if (fstat(readFd, &st) != 0 || !dos::IsFileOf(file, st)) return {};
  OtherVersion other;
  for (const VersionShape& version : ShapesByVersion(readFd, st.st_size, file.HostPath)) {
    // Layouts are compared by address, so pair.Source has to point into kFileVersions.
    if (version.Layout == pair.Source || !IsWhole(version.Shape)) continue;
    // A second fit makes the answer ambiguous, so neither is given.
    if (other.Layout != nullptr) return {};
    other.Layout = version.Layout;
  }
  return other;
}

OtherVersion TellOtherVersion(const dos::BoundFile& file, int readFd, const ConversionPair& pair) {
  platform::TrapRunErrors(true);
  OtherVersion other = OtherWholeVersion(file, readFd, pair);
  // An error replaces any version found, and is taken while trapping is still on.
  if (Outcome trapped; TakeTrappedError(trapped, Step::Check)) {
    other = {nullptr, trapped.RunTimeError, trapped.RunTimeErrno};
  }
  platform::TrapRunErrors(false);
  return other;
}

}  // namespace convert
