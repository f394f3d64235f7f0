/*
 * Opens an input for repeated reading and decides which record layout it is read with. OpenSource
 * leaves a DumpSource with a regular file of known size, copying standard input to a temporary
 * file if need be. ChooseVersion then either takes the layout given or compares the tree shapes
 * found under the candidate layouts. Each pass works on a duplicate descriptor made by StartPass,
 * which shares its file position with the source, so passes have to run one after another. The
 * remaining functions turn layouts into names and names into layouts.
 */
#include "program/dump/version.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "convert/conversion.h"
#include "convert/file_version.h"
#include "platform/dos/errors.h"
#include "platform/runtime_error.h"

namespace dump {
namespace dos = platform::dos;
using convert::RecordLayout;

namespace {

// The record sizes of every version, as a refusal names them: "94-, 114- or 124-byte".
std::string RecordSizes() {
  std::string text;
  for (std::size_t i = 0; i < convert::kFileVersionCount; ++i) {
    // The hyphen belongs to the size before it: 94, "-, ", 114, "- or ", 124 and the closing
    // "-byte" make up the phrase.
    if (i > 0) text += i + 1 == convert::kFileVersionCount ? "- or " : "-, ";
    text += std::to_string(convert::kFileVersions[i].Layout.Size);
  }
  return text + "-byte";
}

// Record numbers are 32-bit, as the DOS files are below 2 GiB.
constexpr std::int64_t kLargestFile = (std::int64_t{1} << 31) - 1;

std::string Versions(const std::vector<const RecordLayout*>& layouts) {
  std::string text;
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    // Two layouts are joined by " and "; with three, the first gap gets a comma.
    if (i > 0) text += i + 1 == layouts.size() ? " and " : ", ";
    text += convert::VersionOf(*layouts[i]);
  }
  return text;
}

}  // namespace

namespace {

// Writes the bytes whole; false (errno set) when it could not: a short
// write is followed by the one that says why.
bool WriteAllTo(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    // A write of nothing sets no errno, so one is supplied; going round again could loop forever.
    if (n == 0) {
      errno = EIO;
      return false;
    }
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Standard input as a file that can be read more than once: itself when it
// is a regular file, otherwise its bytes copied into a file without a name
// in the temporary directory, no more of them than make a file too large
// (which is then refused as such). -1 with errno set on failure.
int StandardInputFile() {
  struct stat st {};
  if (fstat(STDIN_FILENO, &st) != 0) return -1;
  // A duplicate lets the source close its descriptor while standard input stays open. Its position
  // may not be at the start, which StartPass puts right.
  if (S_ISREG(st.st_mode)) return fcntl(STDIN_FILENO, F_DUPFD_CLOEXEC, 0);
  const char* tmp = std::getenv("TMPDIR");
  // O_TMPFILE takes a directory, not a file name, and the file vanishes when its last descriptor
  // is closed. An empty TMPDIR counts as unset.
  const int fd =
      open(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp", O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) return -1;
  std::vector<char> buffer(1 << 16);
  std::int64_t total = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) continue;
    // The limit is tested before the write, so the copy can pass it by less than one buffer. With
    // full reads of 65536 bytes, total reaches 2147483648 after 32768 of them and the next round
    // stops; OpenSource then refuses the file by its size.
    if (n == 0 || total > kLargestFile) return fd;
    if (n < 0 || !WriteAllTo(fd, buffer.data(), static_cast<std::size_t>(n))) break;
    total += n;
  }
  // close may change errno, and the caller reports the value left here.
  const int error = errno;
  close(fd);
  errno = error;
  return -1;
}

}  // namespace

std::string OpenSource(DumpSource& source, const std::string& path) {
  source.Path = path;
  int fd = -1;
  if (path == "-") {
    if (isatty(STDIN_FILENO)) return "will not read a household goods file from a terminal";
    fd = StandardInputFile();
  } else {
    // Not blocking on a pipe or device, which are then refused.
    fd = open(path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  }
  if (fd < 0) return std::strerror(errno);
  // Handed over before the checks, so the returns below do not close the descriptor themselves.
  source.Fd.Reset(fd);
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_size > kLargestFile) return "too large for a household goods file (2 GiB or more)";
  // Non-blocking mode was wanted for the opening alone; the reads that follow should wait for
  // their data.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  source.Size = st.st_size;
  return "";
}

void CloseSource(DumpSource& source) { source.Fd.Reset(); }

void StartPass(dos::File& pass, const DumpSource& source, const RecordLayout& layout) {
  // The pass gets its own descriptor, so closing it leaves the source open for the next one. The
  // position is shared between the two, hence the seek to the start.
  const int fd = dup(source.Fd.Value);
  if (fd < 0 || lseek(fd, 0, SEEK_SET) != 0) platform::RunError(dos::kReadFault);
  dos::AttachFile(pass, fd, source.Path, layout.Size);
}

VersionChoice ChooseVersion(const DumpSource& source, const RecordLayout* as) {
  VersionChoice choice;
  const auto shapeOf = [&source](const RecordLayout& layout) {
    dos::File pass;
    StartPass(pass, source, layout);
    const convert::TreeShape shape = convert::ReadTreeShape(layout, pass);
    dos::Close(pass);
    return shape;
  };
  // A named layout skips the tests below, so even an empty file gets a layout and a shape here.
  if (as != nullptr) {
    choice.Layout = as;
    choice.Shape = shapeOf(*as);
    return choice;
  }
  // Zero is a multiple of every record size, so the size could not tell the versions apart.
  if (source.Size == 0) {
    choice.Problem = "it is empty, so no version can be told; name one with --as";
    return choice;
  }
  std::vector<const RecordLayout*> whole, part, parented;
  // These hold the shape of the last layout put in their list, which is the right one only when
  // that list has a single entry; they are used in no other case.
  convert::TreeShape wholeShape, partShape;
  for (const convert::VersionShape& version :
       convert::ShapesByVersion(source.Fd.Value, source.Size, source.Path)) {
    const RecordLayout* layout = version.Layout;
    const convert::TreeShape& shape = version.Shape;
    if (shape.FirstHasParent) {
      parented.push_back(layout);
    } else if (convert::IsWhole(shape)) {
      whole.push_back(layout);
      wholeShape = shape;
    } else {
      part.push_back(layout);
      partShape = shape;
    }
  }
  // A single whole reading wins however many partial ones there are. Partial readings count only
  // when no reading is whole, and a first record with a parent is never chosen, only named in the
  // reason.
  if (whole.size() == 1) {
    choice.Layout = whole[0];
    choice.Shape = wholeShape;
  } else if (whole.size() > 1) {
    choice.Problem = "it reads wholly as " + Versions(whole) + "; name one with --as";
  } else if (part.size() == 1) {
    choice.Layout = part[0];
    choice.Shape = partShape;
  } else if (part.size() > 1) {
    choice.Problem = "it reads in part as " + Versions(part) +
                     " (no tree takes in every record); name one with --as";
  } else if (!parented.empty()) {
    choice.Problem = "its first record has a parent as " + Versions(parented) +
                     ", and no other version's record size fits it";
  } else {
    choice.Problem = "its size, " + std::to_string(source.Size) +
                     " bytes, is not a whole number of " + RecordSizes() + " records";
  }
  return choice;
}

std::string VersionNumber(const RecordLayout& layout) {
  // Drops the leading letter: "v1.03" becomes "1.03".
  return std::string(convert::VersionOf(layout).substr(1));
}

namespace {

// "1.03" of release 103.
std::string ReleaseName(int number) {
  // The last two digits are written one by one to keep a zero: 103 gives 1, 0 and 3, not "1.3".
  return std::to_string(number / 100) + "." + std::to_string(number / 10 % 10) +
         std::to_string(number % 10);
}

}  // namespace

// The result points into the table kFileVersions, so the caller does not free it. The comparison
// is exact: "1.3" does not match "1.03".
const RecordLayout* LayoutNamed(std::string_view name) {
  for (const convert::FileVersion& version : convert::kFileVersions) {
    if (name == VersionNumber(version.Layout)) return &version.Layout;
    // A layout shared by releases 101 to 102 is found by "1.01" and "1.02" as well as by its joint
    // name.
    for (int release = version.Earliest; release <= version.Number; ++release) {
      if (name == ReleaseName(release)) return &version.Layout;
    }
  }
  return nullptr;
}

std::string ReleaseNames() {
  std::vector<std::string> names;
  for (const convert::FileVersion& version : convert::kFileVersions) {
    for (int release = version.Earliest; release <= version.Number; ++release) {
      names.push_back(ReleaseName(release));
    }
  }
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) text += i + 1 == names.size() ? " or " : ", ";
    text += names[i];
  }
  return text;
}

}  // namespace dump
