#include "convert/conversion.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "convert/block_writer.h"
#include "convert/conversion_steps.h"
#include "convert/file_services.h"
#include "convert/file_version.h"
#include "convert/record_blocks.h"
#include "convert/record_reader.h"
#include "convert/show_error.h"
#include "kit/screen_write.h"
#include "platform/console.h"
#include "platform/dos/bound_file.h"
#include "platform/dos/directory_lock.h"
#include "platform/dos/errors.h"
#include "platform/dos/new_file.h"
#include "platform/runtime_error.h"

namespace convert {
namespace dos = platform::dos;
using platform::String;

std::string NotVersionText(const ConversionPair& pair) {
  return " is not a " + std::string(VersionOf(*pair.Source)) + " file ";
}

void ShowOnClearScreen(std::string_view message) {
  kit::ClearScreen();
  ShowError(message);
}

namespace {

// The message shown when another program held the directory's lock for the
// whole wait: " Another program holds the lock:  NAME.EXT not converted ".
std::string LockedText(std::string_view shownName) {
  return " Another program holds the lock:  " + std::string(shownName) + " not converted ";
}

// Shows the message; a lock of the directory is let go first, so that no
// other program waits for the user, and taken again before the rewrite.
void Tell(Conversion& c, std::string_view message) {
  if (c.BackupLock.Value >= 0 && !c.LockLetGo) {
    dos::Unlock(c.BackupLock);
    c.LockLetGo = true;
  }
  if (c.Request.Show) c.Request.Show(message);
}

// The file as messages name it: NAME.EXT, or the request's shown name.
std::string ShownNameOf(const Conversion& c) {
  if (!c.Request.Source.ShownName.empty()) return c.Request.Source.ShownName;
  std::string name(View(NameOfPath(View(c.Request.Source.FileName))));
  name += ".";
  name += View(ExtOfPath(View(c.Request.Source.FileName)));
  return name;
}

void ShowNotVersion(Conversion& c) {
  String<255> message = platform::Str<255>(" Sorry, but ");
  Append(message, ShownNameOf(c));
  Append(message, NotVersionText(*c.Request.Pair));
  Tell(c, View(message));
}

// What a wait for the directory's lock came to: true when the lock is held
// (or the directory has none to take); a wait that timed out is told.
bool LockTaken(Conversion& c, dos::LockResult result) {
  if (result == dos::LockResult::Taken || result == dos::LockResult::Failed) return true;
  if (result == dos::LockResult::TimedOut) Tell(c, LockedText(ShownNameOf(c)));
  return false;
}

void ShowNoBackup(Conversion& c) {
  String<255> message = platform::Str<255>(" Unable to create backup:  ");
  Append(message, View(c.BackupName));
  Append(message, " ");
  Tell(c, View(message));
}

// Opens the input at its start: the bound file by its name, or a copy of the
// descriptor the caller holds. Returns a DOS error number.
int OpenInput(Conversion& c, std::uint32_t recordSize) {
  if (c.Request.Source.ReadFd < 0) return dos::OpenBound(c.Input, *c.Chosen, recordSize);
  dos::Close(c.Input);
  const int fd = dos::Duplicate(c.Request.Source.ReadFd);
  if (fd < 0) return dos::kTooManyOpenFiles;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return dos::kReadFault;
  }
  dos::AttachFile(c.Input, fd, c.Chosen->HostPath, recordSize);
  return dos::kOk;
}

// Where a step ends: a run-time error trapped in it gives the conversion
// up and goes into the Result. True when there was one.
bool TakeTrapped(Conversion& c, Step step) {
  if (!platform::RunErrorTrapped()) return false;
  EndConversion(c);
  return TakeTrappedError(c.Result, step);
}

// The bound file's name now means another file: a run-time error.
void LostBoundFile(Conversion& c, int code) {
  c.Result.FileReplaced = true;
  platform::RunError(code);
}

// The nodes' memory goes back; the tree is gone.
void ReleaseNodes(Conversion& c) {
  if (c.HoldsNodes) platform::heap::Release(c.NodesMark);
  c.HoldsNodes = false;
  c.Root = nullptr;
}

// The memory of backup names the conversion keeps up to date.
BackupNames& KnownBackupsOf(Conversion& c) {
  return c.Request.Backup.Known != nullptr ? *c.Request.Backup.Known : c.OwnBackups;
}

// Where the converted file goes: the directory it is made in, its name
// there, and the file it is put over (none: a new name).
struct TargetPlace {
  int Directory = -1;
  std::string Name;
  const dos::BoundFile* Replaced = nullptr;
  dos::OwnedFd Opened;  // the directory, when opened for a new name
};

// The place of the request's target; Directory -1 with errno set when the
// directory of a new name cannot be opened.
void PlaceTarget(const Conversion& c, TargetPlace& place) {
  const ConversionTarget& target = c.Request.Target;
  place.Replaced = target.Kind == TargetKind::InPlace ? c.Chosen : target.Existing;
  if (place.Replaced != nullptr) {
    place.Directory = place.Replaced->Directory.Value;
    place.Name = place.Replaced->Name;
    return;
  }
  place.Opened.Reset(dos::OpenDirectory(dos::HostDirectoryOf(target.HostPath)));
  place.Directory = place.Opened.Value;
  place.Name = std::string(dos::HostNameOf(target.HostPath));
}

// Notes the half-made file the new file found in the directory (of the
// host path dir), if any and none is noted yet.
void NoteLeftover(Conversion& c, const std::string& dir, const std::string& leftover) {
  if (!leftover.empty() && c.Result.Leftover.empty()) {
    c.Result.Leftover = dos::JoinHostPath(dir, leftover);
  }
}

// The host directory of the target's place.
std::string PlaceDirectoryName(const Conversion& c, const TargetPlace& place) {
  return dos::HostDirectoryOf(place.Replaced != nullptr ? place.Replaced->HostPath
                                                        : c.Request.Target.HostPath);
}

// Puts the complete new file in place. Returns a DOS error number.
int PutInPlace(Conversion& c, dos::NewFile& out, const TargetPlace& place) {
  if (place.Replaced == nullptr) return dos::NameNewFile(out, place.Name);
  const int code = dos::ReplaceBoundFile(out, *place.Replaced);
  if (place.Replaced != c.Chosen) return code;
  NoteNewFile(KnownBackupsOf(c), out, place.Name, code == dos::kOk);
  if (code == dos::kOk) c.Result.Written = {out.Device, out.Inode};
  return code;
}

// What PutInPlace's code means: a run-time error unless it is kOk.
void TellPutInPlace(Conversion& c, int code) {
  if (code == dos::kFileNotFound) {
    LostBoundFile(c, code);
  } else if (code == dos::kSharingViolation) {
    c.Result.FileChanged = true;
    platform::RunError(code);
  } else if (code != dos::kOk) {
    platform::RunError(code);
  }
}

// What a backup's copy report means for the outcome.
BackupResult BackupResultOf(std::uint8_t code) {
  switch (code) {
    case kCopied:
      return BackupResult::Made;
    case kCopyShortWrite:
      return BackupResult::ShortCopy;
    case kCopySourceChanged:
      return BackupResult::SourceChanged;
    case kBackupNoFreeName:
      return BackupResult::NoFreeName;
    case kBackupNotTried:
      return BackupResult::NotTried;
    case kBackupLocked:
      return BackupResult::Locked;
    default:
      return BackupResult::CannotCreate;
  }
}

// True when the file's size is also a whole number of records of a version
// other than the source's.
bool FitsAnotherVersion(const Conversion& c) {
  for (const FileVersion& version : kFileVersions) {
    const RecordLayout& layout = version.Layout;
    if (&layout != c.Request.Pair->Source &&
        c.FileSize % static_cast<std::int32_t>(layout.Size) == 0) {
      return true;
    }
  }
  return false;
}

// The directory the backup goes to: its host path's, or the current one.
std::string BackupDirectoryName(const Conversion& c) {
  return c.BackupHostPath.empty() ? "." : dos::HostDirectoryOf(c.BackupHostPath);
}

// The backup's directory, in: the one the chosen file was named in when
// that is it, otherwise opened once into BackupDirectory; -1 with errno set.
int BackupDirectoryOf(Conversion& c, const std::string& in) {
  if (!c.BackupHostPath.empty() && in == c.Chosen->NamedIn) return dos::NamedDirectoryOf(*c.Chosen);
  if (c.BackupDirectory.Value < 0) c.BackupDirectory.Reset(dos::OpenDirectory(in));
  return c.BackupDirectory.Value;
}

// CheckFile and LoadFile as ConvertFile runs them; false when the
// conversion ends there (the Result says why).
bool CheckAndLoad(Conversion& c) {
  c.Result.Reached = kNotChecked;
  const bool checked = CheckFile(c);
  if (TakeTrapped(c, Step::Check) || !checked) return false;
  c.Result.Reached = kNotLoaded;
  const bool loaded = LoadFile(c);
  if (TakeTrapped(c, Step::Load) || !loaded) {
    EndConversion(c);
    return false;
  }
  return true;
}

// A refused file read as each other version: the one it is a whole file
// of, when asked for and known.
void FindOtherVersion(Conversion& c) {
  switch (c.Result.Refused) {
    case Refusal::WrongSize:
    case Refusal::HasParent:
    case Refusal::OtherVersion:
      break;
    default:
      return;
  }
  const OtherVersion other = OtherWholeVersion(*c.Chosen, c.Request.Source.ReadFd, *c.Request.Pair);
  if (TakeTrappedError(c.Result, Step::Check)) return;
  c.Result.OtherVersion = other.Layout;
}

// BackupFile and WriteConverted as ConvertFile runs them, once loaded.
void BackupAndWrite(Conversion& c) {
  const BackupRule rule = c.Request.Backup.Rule;
  if (rule != BackupRule::None) {
    const BackupResult backup = BackupFile(c);
    if (TakeTrapped(c, Step::Backup)) return;
    if (backup == BackupResult::Locked ||
        (backup != BackupResult::Made && rule == BackupRule::Required)) {
      EndConversion(c);
      return;
    }
  }
  WriteConverted(c);
  if (!TakeTrapped(c, Step::Write) && !c.LockLost) {
    c.Result.Reached = c.Staged ? kNotWritten : kConverted;
  }
}

// Runs the steps of the conversion: all four, or only CheckFile and
// LoadFile.
void RunSteps(Conversion& c, bool write) {
  const ConversionRequest& request = c.Request;
  if (request.TrapRunErrors) platform::TrapRunErrors(true);
  if (CheckAndLoad(c)) {
    c.Result.Reached = kNotWritten;
    if (write) {
      BackupAndWrite(c);
    } else {
      EndConversion(c);
    }
  } else if (request.TellOtherVersion && c.Result.RunTimeError == 0) {
    FindOtherVersion(c);
  }
  if (request.TrapRunErrors) platform::TrapRunErrors(false);
}

Outcome Run(const ConversionRequest& request, bool write) {
  Conversion c(request);
  RunSteps(c, write);
  return c.Result;
}

// Runs a later phase of a staged conversion with its run-time errors
// trapped as the request says; false, with the conversion given up, when
// one came.
template <typename Phase>
bool InPhase(Conversion& c, Step step, Phase phase) {
  if (c.Request.TrapRunErrors) platform::TrapRunErrors(true);
  const bool done = phase();
  const bool trapped = TakeTrapped(c, step);
  if (c.Request.TrapRunErrors) platform::TrapRunErrors(false);
  if (!done || trapped) DropStaged(c);
  return done && !trapped;
}

}  // namespace

Conversion::Conversion(const ConversionRequest& request)
    : Request(request),
      Chosen(request.Source.Bound != nullptr ? request.Source.Bound : &OwnBinding),
      BackupHostPath(request.Backup.HostPath) {}

Outcome ConvertFile(const ConversionRequest& request) {
  // The screen the caller left (the panel, without the picker) is seen
  // while the steps run.
  platform::console::Present();
  return Run(request, true);
}

Outcome TryConversion(const ConversionRequest& request) { return Run(request, false); }

bool CheckFile(Conversion& c) {
  const std::uint32_t recordSize = c.Request.Pair->Source->Size;
  int code = dos::kOk;
  errno = 0;
  if (!dos::IsBound(*c.Chosen)) code = dos::BindDosPath(*c.Chosen, View(c.Request.Source.FileName));
  if (code == dos::kOk) code = OpenInput(c, recordSize);
  if (code != dos::kOk) {
    c.Result.Refused = Refusal::NotOpened;
    c.Result.OpenError = code;
    c.Result.OpenErrno = errno;
    return false;
  }
  // The size of the file just opened: the name is not resolved again.
  c.FileSize = static_cast<std::int32_t>(dos::ByteSize(c.Input));
  c.Result.FileSize = c.FileSize;
  c.Result.Records = c.FileSize / static_cast<std::int32_t>(recordSize);
  if (c.FileSize % static_cast<std::int32_t>(recordSize) != 0) {
    dos::Close(c.Input);
    c.Result.Refused = Refusal::WrongSize;
    ShowNotVersion(c);
    return false;
  }
  return true;
}

bool CheckFirstRecord(Conversion& c) {
  if (dos::Eof(c.Input)) return true;  // an empty file: converted to an empty file
  GoodsRecord first;
  dos::ReadRecord(c.Input, first.Bytes);
  if (GetLink(first.Bytes, c.Request.Pair->Source->ParentLink) != 0) {
    dos::Close(c.Input);
    c.Result.Refused = Refusal::HasParent;
    ShowNotVersion(c);
    return false;
  }
  // Back to the first record, on the file opened once: the records read so
  // far are still in its buffer.
  dos::Rewind(c.Input);
  return true;
}

bool LoadFile(Conversion& c) {
  if (!CheckFirstRecord(c)) return false;
  c.NodesMark = platform::heap::TakeMark();
  c.HoldsNodes = true;
  c.Root = nullptr;
  c.Result.RecordsLoaded = 0;
  if (!dos::Eof(c.Input)) {
    // The nodes of every record, when they all fit, are committed at once.
    const std::size_t bytes = NodeBytes(*c.Request.Pair->Source);
    const auto records = static_cast<std::size_t>(c.Result.Records);
    const std::size_t need = (records - 1) * ((bytes + 7) / 8 * 8) + bytes;
    if (need <= platform::heap::MaxAvail()) platform::heap::CommitPages(need);
    GoodsNode* root = NewNode(c);
    const bool loaded = root != nullptr && LoadNode(c, root, nullptr);
    if (!loaded) {
      EndConversion(c);
      return false;
    }
    c.Root = root;
  }
  if (c.Result.RecordsLoaded < c.Result.Records && FitsAnotherVersion(c)) {
    EndConversion(c);
    c.Result.Refused = Refusal::OtherVersion;
    ShowNotVersion(c);
    return false;
  }
  dos::Close(c.Input);
  return true;
}

GoodsNode* NewNode(Conversion& c) {
  GoodsNode* node = AllocateNode(*c.Request.Pair->Source);
  if (node == nullptr) {
    c.Result.Refused = Refusal::OutOfMemory;
    c.Result.OutOfMemoryAt = c.Result.RecordsLoaded + 1;
    Tell(c, kNoMemoryMessage);
  }
  return node;
}

namespace {

// Nodes made ahead in one run from the heap, as NewNode would make them
// one by one: the same blocks, the same budget.
struct NodeRun {
  static constexpr std::size_t kNodes = 2048;
  std::uint8_t* Next = nullptr;
  std::size_t Left = 0;
  std::size_t Stride = 0;
};

// The node for the next record: from the run, or a new run for the records
// the file still holds; where none is left (the file ends, or memory is
// short) NewNode makes it or shows the failure.
GoodsNode* NextNode(Conversion& c, NodeRun& run, const RecordReader& reader) {
  if (run.Left == 0) {
    const std::size_t bytes = NodeBytes(*c.Request.Pair->Source);
    const auto left = static_cast<std::size_t>(std::max(RecordsLeft(reader), 0));
    if (left == 0) return NewNode(c);
    std::size_t made = 0;
    void* first = platform::heap::AllocateRun(bytes, std::min(left, NodeRun::kNodes), made);
    if (first == nullptr) return NewNode(c);
    run.Next = static_cast<std::uint8_t*>(first);
    run.Left = made;
    run.Stride = (bytes + 7) / 8 * 8;
  }
  GoodsNode* node = new (run.Next) GoodsNode{nullptr, nullptr, nullptr};
  run.Next += run.Stride;
  --run.Left;
  return node;
}

// Gives the nodes of the run not used back to the heap.
void GiveBack(NodeRun& run) {
  if (run.Left > 0) platform::heap::Release(platform::heap::MarkOf(run.Next));
  run.Left = 0;
}

}  // namespace

bool LoadNode(Conversion& c, GoodsNode* node, GoodsNode* parent) {
  const RecordLayout& layout = *c.Request.Pair->Source;
  RecordReader reader;
  StartReader(reader, layout, c.Input);
  RecordBlocks in;
  in.Input = &c.Input;
  in.RecordSize = layout.Size;
  in.Left = static_cast<std::int64_t>(RecordsLeft(reader)) * layout.Size;
  NodeRun run;
  GoodsNode* last = nullptr;  // the node read before this one
  std::int32_t lastDepth = 0;
  RecordPlace place;
  for (;;) {
    // The file ends before the announced record: its node is never linked.
    const std::uint8_t* record = RecordsLeft(reader) > 0 ? NextRecordOf(in) : nullptr;
    if (record == nullptr) {
      GiveBack(run);
      return true;
    }
    std::memcpy(RecordOf(*node), record, layout.Size);
    PlaceRecord(reader, record, place);
    ++c.Result.RecordsLoaded;
    if (last == nullptr) {
      node->Parent = parent;
    } else if (place.Depth > lastDepth) {
      last->Child = node;
      node->Parent = last;
    } else {
      // The next sibling of the last node's ancestor at the node's depth.
      GoodsNode* sibling = last;
      for (std::int32_t depth = lastDepth; depth > place.Depth; --depth) sibling = sibling->Parent;
      sibling->Next = node;
      node->Parent = sibling->Parent;
    }
    if (CaseOf(GetLink(record, layout.ChildLink)) == LinkCase::One) {
      node->Child = ChildMarker();
    }
    last = node;
    lastDepth = place.Depth;
    if (!InTree(reader)) {
      GiveBack(run);
      return true;
    }
    node = NextNode(c, run, reader);
    if (node == nullptr) return false;
  }
}

namespace {

// The backup's name and directory as BackupFile first finds them: name is
// NAME.$HG (or the request's backup name), directory -1 with errno set.
int BackupPlaceOf(Conversion& c, std::string& name, std::string& in) {
  if (c.BackupHostPath.empty()) {
    c.BackupName = platform::Str<80>(View(NameOfPath(View(c.Request.Source.FileName))));
    Append(c.BackupName, ".$HG");
    name = std::string(View(c.BackupName));
  } else {
    name = std::string(dos::HostNameOf(c.BackupHostPath));
    c.BackupName = platform::Str<80>(name);
  }
  // The backup's directory, opened once: the current directory, the one the
  // chosen file was named in, or the one BackupHostPath names.
  in = BackupDirectoryName(c);
  return BackupDirectoryOf(c, in);
}

// The rotation of the backup's names, then make, which gives the backup
// the free name it is handed: the copy's report (the names are decided
// under the caller's lock).
template <typename Make>
CopyReport RotateAndMake(Conversion& c, int directory, const std::string& name,
                         const std::string& in, Make make) {
  BackupNames& known = KnownBackupsOf(c);
  if (!dos::StillBound(*c.Chosen)) return {kCopyNoSource, ENOENT};
  const std::string free = FreeBackupName(known, directory, name, *c.Chosen);
  if (free.empty()) return {kBackupNoFreeName, EEXIST};
  if (free != name) {
    c.BackupName = platform::Str<80>(free);
    if (!c.BackupHostPath.empty()) c.BackupHostPath = dos::JoinHostPath(in, free);
  }
  return make(known, free);
}

// What the backup's report comes to, noted in the Result.
BackupResult NoteBackup(Conversion& c) {
  const BackupResult result = BackupResultOf(c.BackupReport.Code);
  c.Result.Backup = result;
  c.Result.BackupName = std::string(View(c.BackupName));
  c.Result.BackupMade = {c.BackupReport.Device, c.BackupReport.Inode};
  if (result != BackupResult::Made) c.Result.BackupErrno = c.BackupReport.Error;
  // A source that cannot be opened is a bound file no longer at its name.
  if (c.BackupReport.Code == kCopyNoSource) c.Result.FileReplaced = true;
  return result;
}

}  // namespace

BackupResult BackupFile(Conversion& c) {
  std::string name;
  std::string in;
  const int directory = BackupPlaceOf(c, name, in);
  if (directory < 0) c.BackupReport = {kCopyNoDestination, errno};
  dos::LockResult locked = dos::LockResult::Failed;
  if (directory >= 0 && c.Request.Stage) {
    // A batch's backup: written unnamed now, named with the batch's under
    // its lock (NameStagedBackup).
    c.StagedBackup.Deferred = true;
    c.BackupReport = dos::StillBound(*c.Chosen)
                         ? MakeCopy(*c.Chosen, directory, name, c.StagedBackup)
                         : CopyReport{kCopyNoSource, ENOENT};
    // Its buffer goes back: a batch holds many such files open.
    if (c.BackupReport.Code == kCopied && c.StagedBackup.Deferred &&
        !dos::ReleaseBuffer(c.StagedBackup.Out)) {
      platform::RunError(platform::kErrorWriteShort);
    }
    NoteLeftover(c, in, c.BackupReport.Leftover);
  } else if (directory >= 0) {
    // Held until the conversion ends: for other programs converting there,
    // the backup and the rewrite are one step, so a second run over the file
    // finds it converted and leaves the backups alone.
    locked = dos::LockDirectory(c.BackupLock, directory, c.Request.Backup.Wait);
    if (locked == dos::LockResult::Taken || locked == dos::LockResult::Failed) {
      c.BackupReport =
          RotateAndMake(c, directory, name, in, [&](BackupNames& known, const std::string& free) {
            return CopyBoundFile(*c.Chosen, directory, free, &known);
          });
      NoteLeftover(c, in, c.BackupReport.Leftover);
    } else {
      c.BackupReport = {kBackupLocked, EWOULDBLOCK};
      c.Result.LockTimedOut = locked == dos::LockResult::TimedOut;
    }
  }
  if (!c.Request.Stage) c.BackupDirectory.Reset();
  const BackupResult result = NoteBackup(c);
  if (result == BackupResult::Locked) {
    LockTaken(c, locked);
  } else if (result != BackupResult::Made && c.Request.Backup.Rule != BackupRule::Required &&
             !platform::RunErrorTrapped()) {
    ShowNoBackup(c);
  }
  return result;
}

void WriteNode(const Conversion& c, dos::File& out, const GoodsNode* node) {
  WriteTree(out, node, *c.Request.Pair->Source, *c.Request.Pair->Target);
}

void WriteConverted(Conversion& c) {
  const std::uint32_t recordSize = c.Request.Pair->Target->Size;
  if (c.Request.Target.Kind == TargetKind::Descriptor) {
    dos::File out;
    dos::AttachFile(out, dos::Duplicate(c.Request.Target.Fd), "", recordSize);
    WriteNode(c, out, c.Root);
    dos::Close(out);
    EndConversion(c);
    return;
  }
  // A lock let go for a message is taken again: the backup's names and the
  // rewrite are one step for other programs converting there.
  if (c.LockLetGo) {
    c.LockLetGo = false;
    const dos::LockResult locked = dos::LockAgain(c.BackupLock, c.Request.Backup.Wait);
    if (!LockTaken(c, locked)) {
      c.Result.LockTimedOut = locked == dos::LockResult::TimedOut;
      c.LockLost = true;
      EndConversion(c);
      return;
    }
  }
  TargetPlace place;
  PlaceTarget(c, place);
  // A file put over another takes its mode; a new output the input's
  // permission bits, as cp gives a new copy.
  const mode_t mode = place.Replaced != nullptr ? place.Replaced->Mode : c.Chosen->Mode & 0777;
  dos::NewFile out;
  out.Deferred = c.Request.Stage;
  int code = place.Directory < 0
                 ? dos::OpenError(errno)
                 : dos::CreateNewFile(out, place.Directory, place.Name, recordSize, mode);
  if (code != dos::kOk) {
    platform::RunError(code);
    EndConversion(c);
    return;
  }
  NoteLeftover(c, PlaceDirectoryName(c, place), out.Leftover);
  WriteNode(c, out.Out, c.Root);
  // A batch's converted file is written out before the batch's flush.
  if (out.Deferred && !platform::RunErrorTrapped() && !dos::ReleaseBuffer(out.Out)) {
    platform::RunError(platform::kErrorWriteShort);
  }
  // A trapped run-time error: the new file is not whole and is never put
  // in place.
  if (platform::RunErrorTrapped()) {
    dos::DiscardNewFile(out);
    EndConversion(c);
    return;
  }
  // The nodes are written: their memory goes back before the new file is
  // put on disk and in place.
  ReleaseNodes(c);
  if (c.Request.Stage) {
    c.StagedConverted = std::move(out);
    c.Staged = true;
    return;
  }
  if (c.Request.HoldStopSignals) platform::HoldStopSignals();
  code = PutInPlace(c, out, place);
  NoteLeftover(c, PlaceDirectoryName(c, place), out.Leftover);
  TellPutInPlace(c, code);
  EndConversion(c);
}

void EndConversion(Conversion& c) {
  c.BackupDirectory.Reset();
  c.BackupLock.Reset();
  c.LockLetGo = false;
  if (dos::IsOpen(c.Input)) dos::Close(c.Input);
  ReleaseNodes(c);
}

void StageConversion(Conversion& c) { RunSteps(c, true); }

bool NameStagedBackup(Conversion& c) {
  return InPhase(c, Step::Backup, [&] {
    std::string name;
    std::string in;
    const int directory = BackupPlaceOf(c, name, in);
    c.BackupReport = directory < 0
                         ? CopyReport{kCopyNoDestination, errno}
                         : RotateAndMake(c, directory, name, in,
                                         [&](BackupNames& known, const std::string& free) {
                                           return NameCopy(c.StagedBackup, free, &known);
                                         });
    return NoteBackup(c) == BackupResult::Made;
  });
}

bool PutStagedInPlace(Conversion& c) {
  return InPhase(c, Step::Write, [&] {
    TargetPlace place;
    PlaceTarget(c, place);
    const int code = PutInPlace(c, c.StagedConverted, place);
    TellPutInPlace(c, code);
    if (code != dos::kOk) return false;
    c.Staged = false;
    c.Result.Reached = kConverted;
    EndConversion(c);
    return true;
  });
}

void DropStaged(Conversion& c) {
  dos::DiscardNewFile(c.StagedBackup);
  dos::DiscardNewFile(c.StagedConverted);
  c.Staged = false;
  EndConversion(c);
}

std::string_view VersionOf(const RecordLayout& layout) {
  const FileVersion* version = VersionOfLayout(layout);
  return version == nullptr ? std::string_view() : version->Name;
}

}  // namespace convert
