/*
 * Turns a file's status, or the outcome of a refused conversion, into the words of a verdict; an
 * empty string means nothing stands in the way. ConversionProblem takes a fresh status of the path
 * for ProblemsOf, then looks at the directories and last at the backup names, ending at the first
 * obstacle. RefusedVerdict works from the outcome and leaves it to IsNewer whether another version
 * counts as done.
 */
#include "program/named_verdicts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos/host_path.h"
#include "program/named_messages.h"

namespace program {
namespace dos = platform::dos;
using convert::RecordLayout;
using convert::Refusal;
using convert::VersionOf;

namespace {

constexpr std::int64_t kTooLarge = std::int64_t{1} << 31;  // the format's sizes are 32-bit
constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;

}  // namespace

UseProblems ProblemsOf(int dirFd, const std::string& name, const FileStatus& status,
                       bool forWriting) {
  UseProblems problems;
  if (S_ISDIR(status.Mode)) {
    problems.Read = std::strerror(EISDIR);
  } else if (!S_ISREG(status.Mode)) {
    problems.Read = texts::kNotRegular;
  } else if (status.Size >= kTooLarge) {
    problems.Read = texts::kTooLarge;
  }
  if (!problems.Read.empty()) return problems;
  // A file without write bits is read-only for the superuser too.
  const bool writeBits = (status.Mode & kWriteBits) != 0;
  // One call settles the usual case; those further down only find out which access failed. A file
  // of mode 0444 skips this call when forWriting, since the superuser would pass W_OK, and ends as
  // kReadOnly if it can be read.
  const int wanted = forWriting ? R_OK | W_OK : R_OK;
  if ((!forWriting || writeBits) && faccessat(dirFd, name.c_str(), wanted, AT_EACCESS) == 0) {
    return problems;
  }
  if (faccessat(dirFd, name.c_str(), R_OK, AT_EACCESS) != 0) {
    problems.Read = std::strerror(errno);
  } else if (forWriting && !writeBits) {
    problems.Write = texts::kReadOnly;
  } else if (forWriting && faccessat(dirFd, name.c_str(), W_OK, AT_EACCESS) != 0) {
    // Only EACCES is worded as read-only; another error, such as EROFS, keeps the system's text.
    problems.Write = errno == EACCES ? std::string(texts::kReadOnly) : std::strerror(errno);
  }
  return problems;
}

std::string ConversionProblem(const Named& n, const std::string& backupPath,
                              convert::BackupNames& known) {
  struct stat st {};
  const std::string& path = n.File.HostPath;
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  const UseProblems problems = ProblemsOf(AT_FDCWD, path, FileStatus{st.st_mode, st.st_size}, true);
  if (!problems.Read.empty()) return problems.Read;
  if (!problems.Write.empty()) return problems.Write;
  // Making or renaming a name needs write and search permission on its directory, whatever the
  // file's own mode.
  std::vector<std::string> dirs = {dos::HostDirectoryOf(path)};
  if (!backupPath.empty()) dirs.push_back(dos::HostDirectoryOf(backupPath));
  for (const std::string& dir : dirs) {
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return errno == EROFS ? std::strerror(errno) : std::string(texts::kDirectoryUnwritable);
    }
  }
  if (backupPath.empty()) return "";
  const std::vector<std::string> found = convert::FindBackupEntries(
      known, dos::NamedDirectoryOf(n.File), convert::BackupNamesOf(dos::HostNameOf(backupPath)));
  if (found.front().empty()) return "";
  // A taken backup name (the FILE itself too) needs a free kept name.
  for (std::size_t i = 1; i < found.size(); ++i) {
    // One free kept name is enough: with .$H1 taken and .$H2 free, the loop ends at i = 2.
    if (found[i].empty()) return "";
  }
  return "no backup name is free: " + backupPath + " and .$H1 to .$H9 are all taken";
}

bool IsNewer(const RecordLayout& layout, const convert::ConversionPair& pair) {
  // A layout without a version gives null and never counts as newer. Nor does an equal version:
  // 103 against a source of 102 is true, 102 against 102 is false.
  const convert::FileVersion* version = convert::VersionOfLayout(layout);
  const convert::FileVersion* source = convert::VersionOfLayout(*pair.Source);
  return version != nullptr && source != nullptr && version->Number > source->Number;
}

std::string ConverterOf(const RecordLayout& layout) {
  for (std::size_t i = 0; i + 1 < convert::kFileVersionCount; ++i) {
    // Addresses are compared, so layout must be the table's own object, not an equal copy. The
    // loop stops one entry early because it names the program after entry i + 1.
    if (&convert::kFileVersions[i].Layout == &layout) {
      return "convert" + std::to_string(convert::kFileVersions[i + 1].Number);
    }
  }
  return "";
}

std::string RefusedVerdict(const convert::Outcome& outcome, const convert::ConversionPair& pair,
                           bool& done) {
  // done is set only in this branch; for the refusals below it keeps the caller's value.
  if (const RecordLayout* other = outcome.OtherVersion; other != nullptr) {
    done = IsNewer(*other, pair);
    if (done) return "already " + std::string(VersionOf(*other));
    return std::string(VersionOf(*other)) + ": convert it to " +
           std::string(VersionOf(*pair.Source)) + " first";
  }
  std::string reason;
  switch (outcome.Refused) {
    case Refusal::WrongSize:
      reason = "its size, " + Plural(static_cast<std::int32_t>(outcome.FileSize), "byte") +
               ", is not a whole number of " + std::to_string(pair.Source->Size) + "-byte records";
      break;
    case Refusal::HasParent:
      reason = texts::kFirstHasParent;
      break;
    default:
      reason = "its tree ends after " + std::to_string(outcome.RecordsLoaded) + " of its " +
               Plural(outcome.Records, "record");
      break;
  }
  return std::string(texts::kNotHouseholdFile) + reason;
}

}  // namespace program
