#include "program/named_files.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "platform/dos/bound_file.h"
#include "platform/exit_codes.h"
#include "platform/heap.h"
#include "platform/runtime_error.h"
#include "platform/strings.h"

namespace program {
using convert::BackupResult;
using convert::BackupRule;
using convert::CheckFile;
using convert::Conversion;
using convert::ConversionPair;
using convert::ConvertFile;
using convert::EndConversion;
using convert::kConverted;
using convert::kNoMemoryMessage;
using convert::LoadFile;
using convert::MessageSink;
using convert::OtherVersionOf;
using convert::Outcome;
using convert::RecordLayout;
using convert::Refusal;
using convert::VersionOf;
namespace dos = platform::dos;

namespace {

// Writes the bytes whole to the descriptor; false when it could not.
bool WriteAllTo(int fd, const char* data, std::size_t count) {
  while (count > 0) {
    const ssize_t n = write(fd, data, count);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    count -= static_cast<std::size_t>(n);
  }
  return true;
}

// Writes the line and a line end whole to the stream; false when it could not.
bool WriteLine(std::FILE* stream, std::string line) {
  line += '\n';
  return WriteAll(stream, line);
}

// A FILE whose name no longer means the file the run bound.
constexpr const char* kReplacedText =
    "cannot read the file: it was replaced or moved by another program (run-time error 2)";

constexpr std::int64_t kTooLarge = std::int64_t{1} << 31;  // the format's sizes are 32-bit

// A host file by its device and inode.
struct FileId {
  dev_t Device = 0;
  ino_t Inode = 0;
  bool operator==(const FileId& o) const { return Device == o.Device && Inode == o.Inode; }
};

struct FileIdHash {
  std::size_t operator()(const FileId& id) const {
    return std::hash<ino_t>()(id.Inode) ^ (std::hash<dev_t>()(id.Device) * 0x9E3779B97F4A7C15u);
  }
};

// A file the run made: a converted FILE, or the backup of one.
struct MadeFile {
  bool Backup = false;
  std::string Of;  // the FILE's path
};

// What the made file is: "the converted FILE", "the backup of FILE".
std::string WhatIs(const MadeFile& made) {
  return (made.Backup ? "the backup of " : "the converted ") + made.Of;
}

FileId IdOf(const dos::BoundFile& b) { return {b.Device, b.Inode}; }

// The file a path names now, links followed; false when none.
bool IdAt(const std::string& path, FileId& id) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return false;
  id = {st.st_dev, st.st_ino};
  return true;
}

// A FILE as the run found it before its first step.
struct Named {
  std::string Path;          // as given
  dos::BoundFile File;       // bound when Problem is empty; without its descriptors until
                             // its turn (Rebind), so a run may name any number of files
  std::string Problem;       // why it cannot be converted, found when it was bound
  std::string WriteProblem;  // why this user cannot replace it, though it can be read
};

// The directory of the FILE before, kept for the next FILEs of the same
// directory part, so that it is opened once for them all: at most one
// directory is held at a time.
struct HeldDirectory {
  std::string Part;  // the directory part of their paths, as given
  std::string Real;  // its real path
  dos::OwnedFd Fd;
};

// The state of one run over the named files.
struct Run {
  HeldDirectory Held;
  std::string_view Program;
  const ConversionPair* Pair = nullptr;
  RunOptions Options;
  bool OutputFailed = false;
  int OutputErrno = 0;  // why a line did not reach standard output
  bool AllDone = true;  // every file converted (or, with --check, would be)
  // The original of each converted FILE, each file the run made, and the
  // names it made them under, upper-cased.
  std::unordered_set<FileId, FileIdHash> Converted;
  std::unordered_map<FileId, MadeFile, FileIdHash> Made;
  std::unordered_set<std::string> MadeNames;
  convert::BackupNames Backups;  // of the directory of the FILEs before
};

void Say(Run& run, std::string line) {
  if (run.Options.Quiet) return;
  if (!WriteLine(stdout, std::move(line))) {
    run.OutputErrno = errno != 0 ? errno : EIO;
    run.OutputFailed = true;
  }
}

// "convert103: FILE: text" on standard error.
void Complain(const Run& run, std::string_view path, std::string_view text) {
  WriteLine(stderr, std::string(run.Program) + ": " + Printable(path) + ": " + Printable(text));
}

int ExitCodeOf(const Run& run) {
  if (run.OutputFailed) {
    WriteLine(stderr,
              std::string(run.Program) + ": write error: " + std::strerror(run.OutputErrno));
    return platform::kExitRefused;
  }
  return run.AllDone ? platform::kExitDone : platform::kExitRefused;
}

// Why the file at path cannot be read by the steps; empty when it can, with
// its status in st. Opens nothing.
std::string ReadProblem(const std::string& path, struct stat& st) {
  if (stat(path.c_str(), &st) != 0) return std::strerror(errno);
  if (S_ISDIR(st.st_mode)) return std::strerror(EISDIR);
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if (st.st_size >= kTooLarge) return "too large for the format (2 GiB or more)";
  if (faccessat(AT_FDCWD, path.c_str(), R_OK, AT_EACCESS) != 0) return std::strerror(errno);
  return "";
}

// Why this user cannot replace the readable file at path, whose status is
// st; empty when they can.
std::string WriteProblem(const std::string& path, const struct stat& st) {
  // A file without write bits is read-only for the superuser too.
  if ((st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return "read-only file";
  if (faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) {
    return errno == EACCES ? "read-only file" : std::strerror(errno);
  }
  return "";
}

// Lets the binding's descriptors go; its device and inode stay. A
// directory reached plainly is held for the next FILEs of its directory.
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

// Binds the file the path names now, in the held directory when the path
// is of that directory.
int Bind(dos::BoundFile& b, const std::string& path, HeldDirectory& held) {
  if (held.Fd.Value >= 0 && dos::HostDirectoryOf(path) == held.Part &&
      dos::BindInDirectory(b, std::move(held.Fd), held.Real, path) == dos::kOk) {
    return dos::kOk;
  }
  return dos::BindHostPath(b, path);
}

// True when the bound file is one the steps can read (and, forWriting,
// this user can replace): ReadProblem and WriteProblem would find nothing.
bool PlainlyUsable(const dos::BoundFile& b, bool forWriting) {
  if (!S_ISREG(b.Mode) || b.Size >= kTooLarge) return false;
  if (forWriting && (b.Mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) return false;
  return faccessat(b.Directory.Value, b.Name.c_str(), forWriting ? R_OK | W_OK : R_OK,
                   AT_EACCESS) == 0;
}

// Every FILE bound before the first step.
std::vector<Named> BindAll(const std::vector<std::string>& files, bool forWriting,
                           HeldDirectory& held) {
  std::vector<Named> named;
  named.reserve(files.size());
  for (const std::string& path : files) {
    Named& n = named.emplace_back();
    n.Path = path;
    // The common case with the binding's own status; any other is looked
    // at step by step for its reason.
    if (Bind(n.File, path, held) != dos::kOk || !PlainlyUsable(n.File, forWriting)) {
      n.File = dos::BoundFile();
      struct stat st {};
      n.Problem = ReadProblem(path, st);
      if (forWriting && n.Problem.empty()) n.WriteProblem = WriteProblem(path, st);
      if (n.Problem.empty() && dos::BindHostPath(n.File, path) != dos::kOk) {
        n.Problem = std::strerror(errno);
      }
    }
    LetGo(n.File, held);
  }
  return named;
}

// The FILE bound again at its turn, with its descriptors: empty when it is
// bound, otherwise why not (kReplacedText when its path no longer names the
// file bound before the first step); the binding is then left as it was.
std::string Rebind(Named& n, HeldDirectory& held) {
  dos::BoundFile now;
  const int code = Bind(now, n.Path, held);
  if (code == dos::kOk && now.Device == n.File.Device && now.Inode == n.File.Inode) {
    n.File = std::move(now);
    return "";
  }
  if (code == dos::kOk || code == dos::kFileNotFound || code == dos::kPathNotFound) {
    return kReplacedText;
  }
  return std::strerror(errno);
}

// A conversion of the bound file; the steps' messages are kept in messages,
// to be told only when the run has decided what to say of the file.
void Prepare(Conversion& c, const Run& run, const Named& n, dos::BoundFile&& chosen,
             std::vector<std::string>& messages) {
  c.Pair = run.Pair;
  c.Chosen = std::move(chosen);
  c.ShownName = std::string(dos::HostNameOf(n.Path));
  platform::Assign(c.FileName, c.ShownName);
  c.Show = [&messages](std::string_view message) { messages.emplace_back(Unpadded(message)); };
  errno = 0;
}

std::string Plural(std::int32_t n, const char* what) {
  return std::to_string(n) + " " + what + (n == 1 ? "" : "s");
}

// The host's reason for a run-time error.
std::string ReasonOf(const Outcome& outcome) {
  if (outcome.FileReplaced) return "it was replaced or moved by another program";
  switch (outcome.RunTimeError) {
    case platform::kErrorReadShort:
      return "it ended before its last record (another program cut it short)";
    default:
      break;
  }
  if (outcome.RunTimeErrno != 0) return std::strerror(outcome.RunTimeErrno);
  switch (outcome.RunTimeError) {
    case platform::kErrorWriteShort:
      return "a record written short";
    case dos::kAccessDenied:
      return "access denied";
    case dos::kWriteFault:
      return "write fault";
    case dos::kReadFault:
      return "read fault";
    default:
      return "DOS error";
  }
}

// "cannot write the converted file: No space left on device (run-time error 101)"
std::string RunTimeErrorText(const Outcome& outcome, const std::string& backup) {
  std::string doing;
  switch (outcome.RunTimeStep) {
    case convert::Step::Backup:
      doing = "make the backup " + backup;
      break;
    case convert::Step::Write:
      doing = "write the converted file";
      break;
    default:
      doing = "read the file";
      break;
  }
  return "cannot " + doing + ": " + ReasonOf(outcome) + " (run-time error " +
         std::to_string(outcome.RunTimeError) + ")";
}

// Why the backup was not made.
std::string BackupReason(const Outcome& outcome) {
  switch (outcome.Backup) {
    case BackupResult::NoFreeName:
      return "it and the older backup names .$H1 to .$H9 are all taken";
    case BackupResult::ShortCopy:
      return outcome.BackupErrno != 0 ? std::strerror(outcome.BackupErrno)
                                      : "the copy was cut short (no room)";
    default:
      return outcome.BackupErrno != 0 ? std::strerror(outcome.BackupErrno) : "it cannot be created";
  }
}

// The program that converts a file of the layout's version: the one named
// for the version after it ("convert103" for v1.01/1.02); empty for the newest.
std::string ConverterOf(const RecordLayout& layout) {
  for (std::size_t i = 0; i + 1 < convert::kFileVersionCount; ++i) {
    if (&convert::kFileVersions[i].Layout == &layout) {
      return "convert" + std::to_string(convert::kFileVersions[i + 1].Number);
    }
  }
  return "";
}

// True when the layout's version comes after the source version of the pair.
bool IsNewer(const RecordLayout& layout, const ConversionPair& pair) {
  const convert::FileVersion* version = convert::VersionOfLayout(layout);
  const convert::FileVersion* source = convert::VersionOfLayout(*pair.Source);
  return version != nullptr && source != nullptr && version->Number > source->Number;
}

// A file the steps refused as not of the source version: when it is a
// whole file of exactly one other version, that version; otherwise nullptr.
// Reads through inputFd when it is not -1.
const RecordLayout* RefusedAsVersion(const Conversion& c, int inputFd) {
  switch (c.Result.Refused) {
    case Refusal::WrongSize:
    case Refusal::HasParent:
    case Refusal::OtherVersion:
      return OtherVersionOf(c.Chosen, *c.Pair, inputFd);
    default:
      return nullptr;
  }
}

// What a run says of a file of another version: true when it counts as
// done (already of this program's target version or newer).
bool TellOtherVersion(Run& run, const std::string& path, const RecordLayout& other,
                      std::string_view nothingWritten) {
  if (IsNewer(other, *run.Pair)) {
    if (nothingWritten.empty()) {
      Say(run, Printable(path) + ": already " + std::string(VersionOf(other)) + ", left as it is");
      return true;
    }
    Complain(run, path,
             "already " + std::string(VersionOf(other)) + ": nothing written to " +
                 std::string(nothingWritten));
    return false;
  }
  Complain(run, path,
           "a " + std::string(VersionOf(other)) + " file: convert it with " + ConverterOf(other) +
               " first");
  return false;
}

// Tells why the conversion did not come to its end; true when the file
// counts as done all the same (already converted). A run-time error is
// taken from the Outcome; the steps' own messages are told when nothing
// better is known.
bool TellNotConverted(Run& run, const std::string& path, const Conversion& c,
                      const std::vector<std::string>& messages, const std::string& backup,
                      std::string_view output) {
  const Outcome& outcome = c.Result;
  if (outcome.RunTimeError != 0) {
    Complain(run, path, RunTimeErrorText(outcome, backup));
    return false;
  }
  if (outcome.Reached == convert::kNotWritten) {
    if (outcome.Backup == BackupResult::SourceChanged) {
      Complain(run, path, "changed by another program while being converted; left as it is");
    } else if (outcome.FileReplaced) {
      Complain(run, path, kReplacedText);
    } else {
      Complain(
          run, path,
          "cannot make the backup " + backup + ": " + BackupReason(outcome) + "; not converted");
    }
    return false;
  }
  if (outcome.Refused == Refusal::NotOpened) {
    Complain(run, path, "cannot be opened");
    return false;
  }
  if (const RecordLayout* other = RefusedAsVersion(c, c.InputFd); other != nullptr) {
    if (platform::RunErrorTrapped()) {
      Outcome trapped = outcome;
      const platform::TrappedError error = platform::TakeTrappedError();
      trapped.RunTimeError = error.Code;
      trapped.RunTimeErrno = error.Errno;
      Complain(run, path, RunTimeErrorText(trapped, backup));
      return false;
    }
    return TellOtherVersion(run, path, *other, output);
  }
  for (const std::string& message : messages) Complain(run, path, message);
  return false;
}

// The file at path was made by this run: what it is; empty when not.
std::string MadeByRun(const Run& run, const std::string& path) {
  FileId id;
  if (!IdAt(path, id)) return "";
  const auto made = run.Made.find(id);
  return made == run.Made.end() ? "" : WhatIs(made->second);
}

// The entries of the FILE's directory that hold its backup names in any
// letter case, as the rotation finds them: the backup's own name first,
// then .$H1 to .$H9; "" for a name that is free.
std::vector<std::string> BackupEntriesOf(Run& run, const Named& n, const std::string& backup) {
  return convert::FindBackupEntries(run.Backups, dos::NamedDirectoryOf(n.File),
                                    convert::BackupNamesOf(dos::HostNameOf(backup)));
}

// Opens the bound file for reading only, once; -1 (with the line told)
// when it cannot be, or is no longer the bound file.
int OpenForReading(const Run& run, const Named& n) {
  const int fd = open(n.Path.c_str(), O_RDONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0 || st.st_dev != n.File.Device || st.st_ino != n.File.Inode) {
    Complain(run, n.Path, fd < 0 ? std::strerror(errno) : kReplacedText);
    if (fd >= 0) close(fd);
    return -1;
  }
  return fd;
}

// The one other version the bound file is a whole file of, read through fd
// when it is not -1; nullptr when there is none, or when reading it met a
// run-time error (then dropped: no other version is known).
const RecordLayout* KnownOtherVersion(const dos::BoundFile& file, const ConversionPair& pair,
                                      int fd = -1) {
  const RecordLayout* other = OtherVersionOf(file, pair, fd);
  if (!platform::RunErrorTrapped()) return other;
  platform::TakeTrappedError();
  return nullptr;
}

// A FILE this user cannot replace: told as already converted when it is a
// whole file of the new version (so a re-run over read-only files
// succeeds), otherwise refused with the reason.
bool TellUnwritable(Run& run, const Named& n) {
  const int fd = OpenForReading(run, n);
  if (fd < 0) return false;
  const RecordLayout* other = KnownOtherVersion(n.File, *run.Pair, fd);
  close(fd);
  if (other != nullptr) return TellOtherVersion(run, n.Path, *other, "");
  Complain(run, n.Path, n.WriteProblem);
  return false;
}

// A FILE without a byte has nothing to convert: left as it is, no backup,
// and counted as done, run after run.
bool TellEmpty(Run& run, const Named& n) {
  Say(run, Printable(n.Path) + ": empty, left as it is");
  return true;
}

bool ConvertOne(Run& run, Named& n) {
  const std::string& path = n.Path;
  if (!n.Problem.empty()) {
    Complain(run, path, n.Problem);
    return false;
  }
  // Converted under another name of it: its name now means the converted
  // file. (A hard link to the original still holds the original: it is
  // converted as any file.)
  const std::string problem = Rebind(n, run.Held);
  if (!problem.empty() && problem != kReplacedText) {
    Complain(run, path, problem);
    return false;
  }
  const bool bound = problem.empty();
  if (run.Converted.count(IdOf(n.File)) != 0 && !bound) {
    Say(run, Printable(path) + ": already converted in this run");
    return true;
  }
  if (!bound) {
    const std::string made = MadeByRun(run, path);
    Complain(run, path,
             made.empty() ? kReplacedText
                          : "its name now holds " + made +
                                " made in this run; "
                                "not converted");
    return false;
  }
  if (n.File.Size == 0) return TellEmpty(run, n);
  if (!n.WriteProblem.empty()) return TellUnwritable(run, n);
  const std::string backup = run.Options.NoBackup ? "" : BackupPathFor(path);
  // Only a name the run made a file under can hold one of its files.
  if (!backup.empty() && run.MadeNames.count(platform::UpCased(dos::HostNameOf(backup))) != 0) {
    // The entry of the backup's name in any letter case: the one the
    // rotation would move.
    const std::string entry = BackupEntriesOf(run, n, backup).front();
    if (struct stat st{}; !entry.empty() && fstatat(dos::NamedDirectoryOf(n.File), entry.c_str(),
                                                    &st, AT_SYMLINK_NOFOLLOW) == 0) {
      if (const auto taken = run.Made.find({st.st_dev, st.st_ino}); taken != run.Made.end()) {
        // A file of another version is not converted, so needs no backup.
        const RecordLayout* other = KnownOtherVersion(n.File, *run.Pair);
        if (other != nullptr) return TellOtherVersion(run, path, *other, "");
        Complain(run, path,
                 "its backup name " + backup + " is taken by " + WhatIs(taken->second) +
                     " made in this run");
        return false;
      }
    }
  }
  Conversion c;
  std::vector<std::string> messages;
  const FileId original = IdOf(n.File);
  Prepare(c, run, n, std::move(n.File), messages);
  c.Backup = run.Options.NoBackup ? BackupRule::None : BackupRule::Required;
  c.BackupHostPath = backup;
  c.HoldStopSignals = true;
  c.KnownBackups = &run.Backups;
  const Outcome outcome = ConvertFile(c);
  bool done = false;
  if (outcome.Reached == kConverted) {
    // The line is written before a stop signal held since just before the
    // rename may end the run.
    run.Converted.insert(original);
    // The files made, as they were made (looked up by name only when not
    // known).
    FileId converted = {outcome.Written.Device, outcome.Written.Inode};
    if (struct stat st{};
        converted.Inode == 0 &&
        fstatat(c.Chosen.Directory.Value, c.Chosen.Name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      converted = {st.st_dev, st.st_ino};
    }
    if (converted.Inode != 0) {
      run.Made[converted] = {false, path};
      run.MadeNames.insert(platform::UpCased(c.Chosen.Name));
    }
    const bool backedUp = outcome.Backup == BackupResult::Made;
    // The name the backup took: a kept name when the FILE itself has the
    // backup's name.
    const std::string madeBackup =
        backedUp ? backup.substr(0, backup.size() - dos::HostNameOf(backup).size()) +
                       std::string(View(c.BackupName))
                 : "";
    if (FileId id = {c.BackupReport.Device, c.BackupReport.Inode};
        backedUp && (id.Inode != 0 || IdAt(madeBackup, id))) {
      run.Made[id] = {true, path};
      run.MadeNames.insert(platform::UpCased(dos::HostNameOf(madeBackup)));
    }
    Say(run, ConvertedLine(path, *run.Pair, outcome.RecordsLoaded,
                           outcome.Records - outcome.RecordsLoaded, madeBackup));
    done = true;
  } else {
    done = TellNotConverted(run, path, c, messages, backup, "");
  }
  platform::ReleaseStopSignals();
  // The binding back, without the open file.
  c.Chosen.Opened.Reset();
  n.File = std::move(c.Chosen);
  return done;
}

// Why a file that would convert cannot be converted in place by this user:
// the file or a directory it needs cannot be written, or no backup name is
// free. Empty when it can.
std::string ConversionProblem(Run& run, const Named& n, bool noBackup) {
  struct stat st {};
  if (std::string problem = ReadProblem(n.File.HostPath, st); !problem.empty()) return problem;
  if (std::string problem = WriteProblem(n.File.HostPath, st); !problem.empty()) return problem;
  const std::string backup = BackupPathFor(n.Path);
  std::vector<std::string> dirs = {dos::HostDirectoryOf(n.File.HostPath)};
  if (!noBackup) dirs.push_back(dos::HostDirectoryOf(backup));
  for (const std::string& dir : dirs) {
    if (faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0) {
      return errno == EROFS ? std::strerror(errno) : "its directory cannot be written";
    }
  }
  if (noBackup) return "";
  const std::vector<std::string> found = BackupEntriesOf(run, n, backup);
  if (found.front().empty()) return "";
  // A taken backup name (the FILE itself too) needs a free kept name.
  for (std::size_t i = 1; i < found.size(); ++i) {
    if (found[i].empty()) return "";
  }
  return "no backup name is free: " + backup + " and .$H1 to .$H9 are all taken";
}

// What --check says of a file the steps refused; done tells whether the
// run would count it as done (already of the new version or newer).
std::string RefusedVerdict(const Conversion& c, int fd, bool& done) {
  const ConversionPair& pair = *c.Pair;
  if (const RecordLayout* other = OtherVersionOf(c.Chosen, pair, fd); other != nullptr) {
    done = IsNewer(*other, pair);
    if (done) return "already " + std::string(VersionOf(*other));
    return std::string(VersionOf(*other)) + ": convert it to " +
           std::string(VersionOf(*pair.Source)) + " first";
  }
  const Outcome& outcome = c.Result;
  std::string reason;
  switch (outcome.Refused) {
    case Refusal::WrongSize:
      reason = "its size, " + Plural(c.FileSize, "byte") + ", is not a whole number of " +
               std::to_string(pair.Source->Size) + "-byte records";
      break;
    case Refusal::HasParent:
      reason = "its first record has a parent";
      break;
    default:
      reason = "its tree ends after " + std::to_string(outcome.RecordsLoaded) + " of its " +
               Plural(outcome.Records, "record");
      break;
  }
  return "not a household goods file of a version this program converts: " + reason;
}

bool CheckOne(Run& run, Named& n) {
  if (!n.Problem.empty()) {
    Complain(run, n.Path, n.Problem);
    return false;
  }
  if (const std::string problem = Rebind(n, run.Held); !problem.empty()) {
    Complain(run, n.Path, problem);
    return false;
  }
  if (n.File.Size == 0) return TellEmpty(run, n);
  const int fd = OpenForReading(run, n);
  if (fd < 0) return false;
  Conversion c;
  std::vector<std::string> messages;
  Prepare(c, run, n, dos::SameBinding(n.File), messages);
  c.InputFd = fd;
  const bool loaded = CheckFile(c) && LoadFile(c);
  EndConversion(c);
  const Outcome& outcome = c.Result;
  std::string verdict;
  bool would = false;
  if (loaded) {
    std::string what =
        std::string(VersionOf(*run.Pair->Source)) + ", " + Plural(outcome.RecordsLoaded, "record");
    const std::string problem = ConversionProblem(run, n, run.Options.NoBackup);
    would = problem.empty();
    verdict =
        would ? "would convert (" + what + ")" : "cannot be converted (" + what + "): " + problem;
    const std::int32_t leftOut = outcome.Records - outcome.RecordsLoaded;
    if (leftOut > 0) verdict += "; " + Plural(leftOut, "record") + " after its tree left out";
  } else if (outcome.Refused == Refusal::OutOfMemory) {
    verdict = "cannot tell: " + std::string(Unpadded(kNoMemoryMessage));
  } else if (outcome.Refused == Refusal::NotOpened) {
    verdict = "cannot tell: it cannot be read";
  } else {
    verdict = RefusedVerdict(c, fd, would);
  }
  close(fd);
  if (platform::RunErrorTrapped() || outcome.RunTimeError != 0) {
    Outcome trapped = outcome;
    if (platform::RunErrorTrapped()) {
      const platform::TrappedError error = platform::TakeTrappedError();
      trapped.RunTimeError = error.Code;
      trapped.RunTimeErrno = error.Errno;
    }
    Complain(run, n.Path, RunTimeErrorText(trapped, ""));
    return false;
  }
  Say(run, Printable(n.Path) + ": " + verdict);
  return would;
}

// Standard input copied whole to a file without a name, so the steps can
// read it as often as they need; -1 (with the line told) when it cannot be.
int TakeStandardInput(const Run& run) {
  const char* tmp = std::getenv("TMPDIR");
  const std::string dir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
  int fd = open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string name = dir + "/hhgconvert.XXXXXX";
    fd = mkostemp(name.data(), O_CLOEXEC);
    if (fd >= 0) unlink(name.c_str());
  }
  if (fd < 0) {
    Complain(run, "-", std::string("cannot hold standard input: ") + std::strerror(errno));
    return -1;
  }
  char buffer[64 * 1024];
  std::int64_t total = 0;
  for (;;) {
    const ssize_t n = read(STDIN_FILENO, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    std::string problem;
    if (n < 0) problem = std::string("cannot read standard input: ") + std::strerror(errno);
    if (n > 0 && (total += n) >= kTooLarge) problem = "too large for the format (2 GiB or more)";
    if (n > 0 && problem.empty() && !WriteAllTo(fd, buffer, static_cast<std::size_t>(n))) {
      problem = std::string("cannot hold standard input: ") + std::strerror(errno);
    }
    if (!problem.empty()) {
      Complain(run, "-", problem);
      close(fd);
      return -1;
    }
    if (n == 0) return fd;
  }
}

// The one FILE converted to the output; the FILE is only read.
bool ConvertToOutput(Run& run, const std::string& input) {
  const std::string& output = run.Options.Output;
  const bool toStdout = output == "-";
  if (toStdout && isatty(STDOUT_FILENO)) {
    Complain(run, "-", "will not write a household goods file to a terminal");
    return false;
  }
  if (input == "-" && isatty(STDIN_FILENO)) {
    Complain(run, "-", "will not read a household goods file from a terminal");
    return false;
  }
  Named n;
  n.Path = input;
  int fd = -1;
  if (input == "-") {
    fd = TakeStandardInput(run);
    if (fd < 0) return false;
    struct stat st {};
    fstat(fd, &st);
    n.File.HostPath = "-";
    n.File.Device = st.st_dev;
    n.File.Inode = st.st_ino;
    n.File.Mode = S_IFREG | 0666;  // a new output's, as a shell's redirection makes it
  } else {
    n = std::move(BindAll({input}, false, run.Held).front());
    if (!n.Problem.empty()) {
      Complain(run, input, n.Problem);
      return false;
    }
    if (const std::string problem = Rebind(n, run.Held); !problem.empty()) {
      Complain(run, input, problem);
      return false;
    }
    fd = OpenForReading(run, n);
    if (fd < 0) return false;
  }
  const std::string where = toStdout ? "standard output" : output;
  // Nothing to convert: an error here, so a pipeline whose first stage
  // failed never leaves an empty output.
  if (struct stat st{}; fstat(fd, &st) == 0 && st.st_size == 0) {
    Complain(run, input, "empty: nothing written to " + where);
    close(fd);
    return false;
  }
  Conversion c;
  std::vector<std::string> messages;
  Prepare(c, run, n, dos::SameBinding(n.File), messages);
  c.InputFd = fd;
  c.Backup = BackupRule::None;
  if (toStdout) {
    c.OutputFd = STDOUT_FILENO;
  } else {
    c.OutputHostPath = output;
    struct stat st {};
    if (lstat(output.c_str(), &st) == 0) {
      FileId id;
      std::string problem;
      if (!IdAt(output, id)) {
        problem = std::strerror(errno);
      } else if (id.Device == n.File.Device && id.Inode == n.File.Inode) {
        problem = "it is the file to convert";
      } else if (stat(output.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
        problem = "not a regular file";
      } else if (dos::BindHostPath(c.Output, output) != dos::kOk) {
        problem = std::strerror(errno);
      }
      if (!problem.empty()) {
        Complain(run, output, "cannot write the converted file there: " + problem);
        close(fd);
        return false;
      }
    }
  }
  c.HoldStopSignals = true;
  const Outcome outcome = ConvertFile(c);
  bool done = false;
  if (outcome.Reached == kConverted) {
    if (!toStdout) {
      Say(run, ConvertedHead(input, *run.Pair, outcome.RecordsLoaded,
                             outcome.Records - outcome.RecordsLoaded) +
                   ", written to " + Printable(output));
    }
    done = true;
  } else if (outcome.RunTimeError != 0 && outcome.RunTimeStep == convert::Step::Write) {
    // A fault of the output is told of the output.
    if (toStdout) {
      WriteLine(stderr, std::string(run.Program) + ": write error: " + ReasonOf(outcome));
    } else {
      Complain(run, output, RunTimeErrorText(outcome, ""));
    }
  } else {
    done = TellNotConverted(run, input, c, messages, "", where);
  }
  platform::ReleaseStopSignals();
  close(fd);
  return done;
}

int RunOver(const ConversionPair& pair, const std::vector<std::string>& files,
            std::string_view program, const RunOptions& options, bool check) {
  // A signal ends the run as it ends the full-screen program: the exit hooks
  // erase what was being made, so the file in hand stays whole.
  platform::CatchStopSignals(platform::StopBySignal);
  dos::IgnoreSizeLimitSignalForGood();
  platform::heap::Start(platform::heap::DefaultBudget());
  platform::TrapRunErrors(true);
  Run run;
  run.Program = program;
  run.Pair = &pair;
  run.Options = options;
  if (!options.Output.empty()) {
    if (files.size() == 1 && !ConvertToOutput(run, files.front())) run.AllDone = false;
  } else {
    for (Named& n : BindAll(files, !check, run.Held)) {
      if (!(check ? CheckOne(run, n) : ConvertOne(run, n))) run.AllDone = false;
      LetGo(n.File, run.Held);
    }
  }
  platform::TrapRunErrors(false);
  return ExitCodeOf(run);
}

}  // namespace

int ConvertNamedFiles(const ConversionPair& pair, const std::vector<std::string>& files,
                      std::string_view program, const RunOptions& options) {
  return RunOver(pair, files, program, options, false);
}

int CheckNamedFiles(const ConversionPair& pair, const std::vector<std::string>& files,
                    std::string_view program, const RunOptions& options) {
  return RunOver(pair, files, program, options, true);
}

bool WriteAll(std::FILE* stream, const std::string& text) {
  const bool written = std::fwrite(text.data(), 1, text.size(), stream) == text.size();
  return std::fflush(stream) == 0 && written;
}

std::string BackupPathFor(std::string_view path) {
  const std::string_view name = dos::HostNameOf(path);
  const std::size_t dot = name.rfind('.');
  const std::size_t keep =
      dot == std::string_view::npos || dot == 0 ? path.size() : path.size() - name.size() + dot;
  return std::string(path.substr(0, keep)) + ".$HG";
}

std::string_view Unpadded(std::string_view message) {
  const std::size_t first = message.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  return message.substr(first, message.find_last_not_of(' ') - first + 1);
}

namespace {

// ConvertedHead appended to line.
void AppendConvertedHead(std::string& line, std::string_view path, const ConversionPair& pair,
                         std::int32_t records, std::int32_t leftOut) {
  line.append(Printable(path))
      .append(": converted from ")
      .append(VersionOf(*pair.Source))
      .append(" to ")
      .append(VersionOf(*pair.Target))
      .append(", ")
      .append(Plural(records, "record"));
  if (leftOut > 0) {
    line.append(" (").append(Plural(leftOut, "record")).append(" after its tree left out)");
  }
}

// Room for a line of the paths and the words around them, so it is made at once.
constexpr std::size_t kLineWords = 128;

}  // namespace

std::string ConvertedHead(std::string_view path, const ConversionPair& pair, std::int32_t records,
                          std::int32_t leftOut) {
  std::string line;
  line.reserve(path.size() + kLineWords);
  AppendConvertedHead(line, path, pair, records, leftOut);
  return line;
}

std::string ConvertedLine(std::string_view path, const ConversionPair& pair, std::int32_t records,
                          std::int32_t leftOut, std::string_view backup) {
  std::string line;
  line.reserve(path.size() + backup.size() + kLineWords);
  AppendConvertedHead(line, path, pair, records, leftOut);
  if (backup.empty()) {
    line += ", no backup";
  } else {
    line.append(", backup ").append(Printable(backup));
  }
  return line;
}

}  // namespace program
