#include "program/named_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

#include "convert/backup_names.h"
#include "convert/file_version.h"
#include "platform/dos/errors.h"
#include "platform/dos/files.h"
#include "platform/heap.h"
#include "platform/runtime_error.h"
#include "platform/strings.h"
#include "program/named_run.h"
#include "program/named_verdicts.h"

namespace program {
using convert::BackupResult;
using convert::BackupRule;
using convert::ConversionPair;
using convert::ConversionRequest;
using convert::kConverted;
using convert::Outcome;
using convert::RecordLayout;
using convert::Refusal;
using convert::VersionOf;
namespace dos = platform::dos;

namespace {

// What a run says of a file of another version: true when it counts as
// done (already of this program's target version or newer); nothingWritten
// names the output a file already done would not be written to.
bool TellOtherVersion(Run& run, const std::string& path, const RecordLayout& other,
                      std::string_view nothingWritten) {
  if (IsNewer(other, *run.Pair)) {
    if (nothingWritten.empty()) {
      Say(run.Voice,
          Printable(path) + ": already " + std::string(VersionOf(other)) + ", left as it is");
      return true;
    }
    Complain(run.Voice, path,
             "already " + std::string(VersionOf(other)) + ": nothing written to " +
                 std::string(nothingWritten));
    return false;
  }
  Complain(run.Voice, path,
           "a " + std::string(VersionOf(other)) + " file: convert it with " + ConverterOf(other) +
               " first");
  return false;
}

// Where the conversion's backup went: the path of the requested backup
// with the name it took (a kept name when the FILE itself has the
// backup's name); empty when none was made.
std::string MadeBackupPath(const std::string& backup, const Outcome& outcome) {
  if (outcome.Backup != BackupResult::Made) return "";
  return backup.substr(0, backup.size() - dos::HostNameOf(backup).size()) + outcome.BackupName;
}

// What the made file is: "the converted FILE", "the backup of FILE".
std::string WhatIs(const MadeFile& made) {
  return (made.Backup ? "the backup of " : "the converted ") + made.Of;
}

// The file at path was made by this run: what it is; empty when not.
std::string MadeByRun(const Run& run, const std::string& path) {
  FileId id;
  if (!IdAt(path, id)) return "";
  const auto made = run.Made.find(id);
  return made == run.Made.end() ? "" : WhatIs(made->second);
}

// The key of the name in the directory open as directory; false when the
// directory cannot be told.
bool KeyOf(int directory, std::string_view name, NameKey& key) {
  struct stat st {};
  if (fstat(directory, &st) != 0) return false;
  key = {st.st_dev, st.st_ino, platform::UpCased(name)};
  return true;
}

// Notes that the run made (with --check, would make) a file under the name.
void NoteName(Run& run, int directory, std::string_view name, MadeFile made) {
  made.Name = std::string(name);
  if (NameKey key; KeyOf(directory, name, key)) run.MadeUnder[key] = std::move(made);
}

// The file the run made (or would make) under the name, or under one that
// differs from it only in letter case; nullptr when none.
const MadeFile* MadeUnderName(const Run& run, int directory, std::string_view name) {
  NameKey key;
  if (!KeyOf(directory, name, key)) return nullptr;
  const auto found = run.MadeUnder.find(key);
  return found == run.MadeUnder.end() ? nullptr : &found->second;
}

// The bound file opened for reading only; -1 after the reason was told.
int OpenToRead(const Run& run, const Named& n) {
  std::string problem;
  const int fd = OpenForReading(n, problem);
  if (fd < 0) Complain(run.Voice, n.Path, problem);
  return fd;
}

// The one other version the bound file is a whole file of, read through fd
// when it is not -1; nullptr when there is none, or when reading it met a
// run-time error (then no other version is known).
const RecordLayout* KnownOtherVersion(const Run& run, const dos::BoundFile& file, int fd) {
  return convert::TellOtherVersion(file, fd, *run.Pair).Layout;
}

// A FILE this user cannot replace: told as already converted when it is a
// whole file of the new version (so a re-run over read-only files
// succeeds), otherwise refused with the reason.
bool TellUnwritable(Run& run, const Named& n) {
  const int fd = OpenToRead(run, n);
  if (fd < 0) return false;
  const RecordLayout* other = KnownOtherVersion(run, n.File, fd);
  close(fd);
  if (other != nullptr) return TellOtherVersion(run, n.Path, *other, "");
  Complain(run.Voice, n.Path, n.WriteProblem);
  return false;
}

// A FILE without a byte has nothing to convert: left as it is, no backup,
// and counted as done, run after run.
bool TellEmpty(Run& run, const Named& n) {
  Say(run.Voice, Printable(n.Path) + ": " + std::string(texts::kEmpty));
  return true;
}

// What the run made of the FILE at path, converted: the converted file and
// its backup (backupPath where it went), noted so that no later FILE is
// taken for them.
void NoteMade(Run& run, const std::string& path, const dos::BoundFile& file, const Outcome& outcome,
              const std::string& madeBackup) {
  // Looked up by name only when not known.
  FileId converted = {outcome.Written.Device, outcome.Written.Inode};
  if (struct stat st{}; converted.Inode == 0 && fstatat(file.Directory.Value, file.Name.c_str(),
                                                        &st, AT_SYMLINK_NOFOLLOW) == 0) {
    converted = {st.st_dev, st.st_ino};
  }
  if (converted.Inode != 0) {
    run.Made[converted] = {false, path, file.Name};
    NoteName(run, file.Directory.Value, file.Name, {false, path, ""});
  }
  if (FileId id = {outcome.BackupMade.Device, outcome.BackupMade.Inode};
      !madeBackup.empty() && (id.Inode != 0 || IdAt(madeBackup, id))) {
    const std::string name(dos::HostNameOf(madeBackup));
    run.Made[id] = {true, path, name};
    NoteName(run, dos::NamedDirectoryOf(file), name, {true, path, ""});
  }
}

// The name the backup of the FILE would take: its backup's name, or the
// first free kept name when the FILE itself has that name.
std::string PlannedBackupName(Run& run, const Named& n, const std::string& backup) {
  const std::string name(dos::HostNameOf(backup));
  const int directory = dos::NamedDirectoryOf(n.File);
  const std::vector<std::string> names = convert::BackupNamesOf(name);
  const std::vector<std::string> found = convert::FindBackupEntries(run.Backups, directory, names);
  struct stat st {};
  if (found[0].empty() || fstatat(directory, found[0].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 ||
      !dos::IsFileOf(n.File, st)) {
    return name;
  }
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (found[i].empty()) return names[i];
  }
  return name;
}

// With --check: what the run would make of the FILE, noted as the run
// notes what it made, so that the later FILEs are judged as the run will
// judge them.
void NotePlanned(Run& run, const Named& n, const std::string& backup) {
  run.Converted.insert(IdOf(n.File));
  NoteName(run, n.File.Directory.Value, n.File.Name, {false, n.Path, ""});
  if (!backup.empty()) {
    NoteName(run, dos::NamedDirectoryOf(n.File), PlannedBackupName(run, n, backup),
             {true, n.Path, ""});
  }
}

// The file the run made that the entry of the backup's name (in any letter
// case, the one the rotation would move) is; nullptr when it is none.
const MadeFile* MadeAtBackupName(Run& run, int directory, const std::string& backup) {
  const std::string entry =
      convert::FindBackupEntries(run.Backups, directory,
                                 convert::BackupNamesOf(dos::HostNameOf(backup)))
          .front();
  struct stat st {};
  if (entry.empty() || fstatat(directory, entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    return nullptr;
  }
  const auto taken = run.Made.find({st.st_dev, st.st_ino});
  return taken == run.Made.end() ? nullptr : &taken->second;
}

// Why the FILE is not converted for its backup's name: taken by a file this
// run made (a file of another version, which needs no backup, is told as
// such). Nothing when the name is free of the run's files.
bool BackupNameTaken(Run& run, const Named& n, const std::string& backup, bool& done) {
  if (backup.empty()) return false;
  // Only a name the run made a file under can hold one of its files; with
  // --check nothing is made, and the name holds what the run would make.
  const int directory = dos::NamedDirectoryOf(n.File);
  const MadeFile* planned = MadeUnderName(run, directory, dos::HostNameOf(backup));
  if (planned == nullptr) return false;
  const MadeFile* taken = run.Check ? planned : MadeAtBackupName(run, directory, backup);
  if (taken == nullptr) return false;
  if (const RecordLayout* other = KnownOtherVersion(run, n.File, -1); other != nullptr) {
    done = TellOtherVersion(run, n.Path, *other, "");
    return true;
  }
  Complain(run.Voice, n.Path,
           "its backup name " + backup + " is taken by " + WhatIs(*taken) + " made in this run");
  done = false;
  return true;
}

// Tells what the FILE's name holds at its turn when the run has put a file
// of its own there (made, a description of it; empty when it is not known).
void TellNameTaken(Run& run, const Named& n, const std::string& made, bool& done) {
  if (run.Converted.count(IdOf(n.File)) != 0) {
    Say(run.Voice, Printable(n.Path) + ": " + std::string(texts::kAlreadyInRun));
    done = true;
    return;
  }
  Complain(run.Voice, n.Path,
           made.empty() ? std::string(texts::kReplaced)
                        : "its name now holds " + made + " made in this run; not converted");
}

// With --check the FILE's name still holds the file: true, told as the run
// will tell it, when the run will have put a file of its own under the
// name by then, or moved the file away as the old backup of one.
bool WouldBeTaken(Run& run, const Named& n, bool& done) {
  const MadeFile* made = MadeUnderName(run, n.File.Directory.Value, n.File.Name);
  if (made == nullptr || (made->Name != n.File.Name && !made->Backup)) return false;
  TellNameTaken(run, n, made->Name == n.File.Name ? WhatIs(*made) : "", done);
  return true;
}

// The FILE at its turn bound again; false, with what became of it in done,
// when it is not to be converted (or checked).
bool TakeTurn(Run& run, Named& n, bool& done) {
  done = false;
  if (!n.Problem.empty()) {
    Complain(run.Voice, n.Path, n.Problem);
    return false;
  }
  // Converted under another name of it: its name now means the converted
  // file. (A hard link to the original still holds the original: it is
  // converted as any file.)
  const std::string problem = Rebind(n, run.Held);
  if (problem.empty()) return !run.Check || !WouldBeTaken(run, n, done);
  if (problem != texts::kReplaced) {
    Complain(run.Voice, n.Path, problem);
  } else {
    TellNameTaken(run, n, MadeByRun(run, n.Path), done);
  }
  return false;
}

}  // namespace

bool ReadyToConvert(Run& run, Named& n, std::string& backup, bool& done) {
  if (!TakeTurn(run, n, done)) return false;
  if (n.File.Size == 0) {
    done = TellEmpty(run, n);
    return false;
  }
  if (!n.WriteProblem.empty()) {
    done = TellUnwritable(run, n);
    return false;
  }
  backup = run.Options.NoBackup ? "" : convert::BackupPathFor(n.Path);
  return !BackupNameTaken(run, n, backup, done);
}

ConversionRequest InPlaceRequest(Run& run, Named& n, const std::string& backup,
                                 std::vector<std::string>& messages) {
  ConversionRequest request = RequestFor(run, n.Path, n.File, messages);
  request.Backup.Rule = run.Options.NoBackup ? BackupRule::None : BackupRule::Required;
  request.Backup.HostPath = backup;
  request.Backup.Known = &run.Backups;
  return request;
}

bool TellConversion(Run& run, Named& n, const Outcome& outcome,
                    const std::vector<std::string>& messages, const std::string& backup,
                    int notOnDisk) {
  const std::string& path = n.Path;
  TellLeftover(run, path, outcome);
  if (outcome.Reached != kConverted) {
    return TellNotConverted(run, path, outcome, messages, backup, "");
  }
  // The line is written before a stop signal held since just before the
  // rename may end the run.
  run.Converted.insert(IdOf(n.File));
  const std::string madeBackup = MadeBackupPath(backup, outcome);
  NoteMade(run, path, n.File, outcome, madeBackup);
  if (notOnDisk != 0) {
    Complain(run.Voice, path,
             std::string(texts::kNotOnDisk) + std::strerror(notOnDisk) +
                 (madeBackup.empty() ? "" : "; its original is in " + Printable(madeBackup)));
    return false;
  }
  Say(run.Voice, ConvertedLine(path, *run.Pair, outcome.RecordsLoaded,
                               outcome.Records - outcome.RecordsLoaded, madeBackup));
  return true;
}

bool ConvertOne(Run& run, Named& n) {
  bool done = false;
  std::string backup;
  if (!ReadyToConvert(run, n, backup, done)) return done;
  std::vector<std::string> messages;
  const ConversionRequest request = InPlaceRequest(run, n, backup, messages);
  done = TellConversion(run, n, convert::ConvertFile(request), messages, backup);
  platform::ReleaseStopSignals();
  n.File.Opened.Reset();  // the binding stays, without the open file
  return done;
}

namespace {

// What --check says of a file the steps loaded: it would convert, or why
// this user cannot convert it.
std::string LoadedVerdict(Run& run, const Named& n, const Outcome& outcome, bool& would) {
  const std::string what =
      std::string(VersionOf(*run.Pair->Source)) + ", " + Plural(outcome.RecordsLoaded, "record");
  const std::string backup = run.Options.NoBackup ? "" : convert::BackupPathFor(n.Path);
  const std::string problem = ConversionProblem(n, backup, run.Backups);
  would = problem.empty();
  std::string verdict =
      would ? "would convert (" + what + ")" : "cannot be converted (" + what + "): " + problem;
  const std::int32_t leftOut = outcome.Records - outcome.RecordsLoaded;
  if (leftOut > 0) verdict += "; " + Plural(leftOut, "record") + " after its tree left out";
  return verdict;
}

bool CheckOne(Run& run, Named& n) {
  bool would = false;
  if (!TakeTurn(run, n, would)) return would;
  if (n.File.Size == 0) return TellEmpty(run, n);
  const std::string backup = run.Options.NoBackup ? "" : convert::BackupPathFor(n.Path);
  if (BackupNameTaken(run, n, backup, would)) return would;
  const int fd = OpenToRead(run, n);
  if (fd < 0) return false;
  std::vector<std::string> messages;
  ConversionRequest request = RequestFor(run, n.Path, n.File, messages);
  request.Source.ReadFd = fd;
  const Outcome outcome = convert::TryConversion(request);
  close(fd);
  if (outcome.RunTimeError != 0) {
    Complain(run.Voice, n.Path, RunTimeErrorText(outcome, ""));
    return false;
  }
  std::string verdict;
  if (outcome.Reached == convert::kNotWritten) {
    verdict = LoadedVerdict(run, n, outcome, would);
    if (would) NotePlanned(run, n, backup);
  } else if (outcome.Refused == Refusal::OutOfMemory) {
    verdict = "cannot tell: " + std::string(Unpadded(convert::kNoMemoryMessage));
  } else if (outcome.Refused == Refusal::NotOpened) {
    verdict = texts::kCannotTellUnread;
  } else {
    verdict = RefusedVerdict(outcome, *run.Pair, would);
  }
  Say(run.Voice, Printable(n.Path) + ": " + verdict);
  return would;
}

int RunOver(const ConversionPair& pair, const std::vector<std::string>& files,
            std::string_view program, const RunOptions& options, bool check) {
  // A signal ends the run as it ends the full-screen program: the exit hooks
  // erase what was being made, so the file in hand stays whole.
  platform::CatchStopSignals(platform::StopBySignal);
  dos::IgnoreSizeLimitSignalForGood();
  platform::heap::Start(platform::heap::DefaultBudget());
  Run run;
  run.Voice.Program = program;
  run.Voice.Quiet = options.Quiet;
  run.Pair = &pair;
  run.Options = options;
  run.Check = check;
  if (!options.Output.empty()) {
    if (files.size() == 1 && !ConvertToOutput(run, files.front())) run.AllDone = false;
  } else {
    std::vector<Named> named = BindAll(files, !check, run.Held);
    if (!check) {
      if (!ConvertInBatches(run, named)) run.AllDone = false;
    } else {
      for (Named& n : named) {
        if (!CheckOne(run, n)) run.AllDone = false;
        LetGo(n.File, run.Held);
      }
    }
  }
  return ExitCodeOf(run.Voice, run.AllDone);
}

}  // namespace

ConversionRequest RequestFor(const Run& run, const std::string& path, dos::BoundFile& file,
                             std::vector<std::string>& messages) {
  ConversionRequest request;
  request.Pair = run.Pair;
  request.Source.Bound = &file;
  request.Source.ShownName = std::string(dos::HostNameOf(path));
  platform::Assign(request.Source.FileName, request.Source.ShownName);
  request.Show = [&messages](std::string_view message) {
    messages.emplace_back(Unpadded(message));
  };
  // Told once a file, on standard error, when another program holds the
  // lock; the wait is then bounded.
  request.Backup.Wait.Waiting = [&voice = run.Voice, path](bool waiting) {
    if (waiting) Complain(voice, path, texts::kWaitingForLock);
  };
  request.TrapRunErrors = true;
  request.HoldStopSignals = true;
  request.TellOtherVersion = true;
  errno = 0;
  return request;
}

bool TellNotConverted(Run& run, const std::string& path, const Outcome& outcome,
                      const std::vector<std::string>& messages, const std::string& backup,
                      std::string_view output) {
  if (outcome.FileChanged) {
    const std::string made = MadeBackupPath(backup, outcome);
    Complain(run.Voice, path,
             std::string(texts::kChangedMeanwhile) +
                 (made.empty() ? "" : "; " + made + " holds it as it was before"));
    return false;
  }
  if (outcome.RunTimeError != 0) {
    Complain(run.Voice, path, RunTimeErrorText(outcome, backup));
    return false;
  }
  if (outcome.Reached == convert::kNotWritten) {
    if (outcome.Backup == BackupResult::Locked) {
      Complain(run.Voice, path, texts::kStillLocked);
    } else if (outcome.Backup == BackupResult::SourceChanged) {
      Complain(run.Voice, path, texts::kChangedMeanwhile);
    } else if (outcome.FileReplaced) {
      Complain(run.Voice, path, texts::kReplaced);
    } else {
      Complain(
          run.Voice, path,
          "cannot make the backup " + backup + ": " + BackupReason(outcome) + "; not converted");
    }
    return false;
  }
  if (outcome.Refused == Refusal::NotOpened) {
    // The system's reason, where it gave one (too many open files).
    Complain(run.Voice, path,
             outcome.OpenError != dos::kTooManyOpenFiles || outcome.OpenErrno == 0
                 ? std::string(texts::kCannotBeOpened)
                 : std::string(texts::kCannotBeOpened) + ": " + std::strerror(outcome.OpenErrno));
    return false;
  }
  if (outcome.OtherVersion != nullptr) {
    return TellOtherVersion(run, path, *outcome.OtherVersion, output);
  }
  for (const std::string& message : messages) Complain(run.Voice, path, message);
  return false;
}

int ConvertNamedFiles(const ConversionPair& pair, const std::vector<std::string>& files,
                      std::string_view program, const RunOptions& options) {
  return RunOver(pair, files, program, options, false);
}

int CheckNamedFiles(const ConversionPair& pair, const std::vector<std::string>& files,
                    std::string_view program, const RunOptions& options) {
  return RunOver(pair, files, program, options, true);
}

void TellLeftover(Run& run, const std::string& path, const Outcome& outcome) {
  if (outcome.Leftover.empty() || !run.ToldLeftovers.insert(outcome.Leftover).second) return;
  Complain(run.Voice, path, LeftoverText(outcome.Leftover));
}

}  // namespace program
