#include "convert/conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "convert/file_services.h"
#include "convert/record_reader.h"
#include "convert/show_error.h"
#include "kit/screen_write.h"
#include "platform/console.h"
#include "platform/dos/replace.h"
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

void Tell(const Conversion& c, std::string_view message) {
  if (c.Show) c.Show(message);
}

void ShowNotVersion(const Conversion& c) {
  String<255> message = platform::Str<255>(" Sorry, but ");
  if (c.ShownName.empty()) {
    Append(message, View(NameOfPath(View(c.FileName))));
    Append(message, ".");
    Append(message, View(ExtOfPath(View(c.FileName))));
  } else {
    Append(message, c.ShownName);
  }
  Append(message, NotVersionText(*c.Pair));
  Tell(c, View(message));
}

void ShowNoBackup(const Conversion& c) {
  String<255> message = platform::Str<255>(" Unable to create backup:  ");
  Append(message, View(c.BackupName));
  Append(message, " ");
  Tell(c, View(message));
}

// Opens the input at its start: the bound file by its name, or a copy of the
// descriptor the caller holds. Returns a DOS error number.
int OpenInput(Conversion& c, std::uint32_t recordSize) {
  if (c.InputFd < 0) return dos::OpenBound(c.Input, c.Chosen, recordSize);
  dos::Close(c.Input);
  const int fd = fcntl(c.InputFd, F_DUPFD_CLOEXEC, 0);
  if (fd < 0) return dos::kTooManyOpenFiles;
  if (lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return dos::kReadFault;
  }
  dos::AttachFile(c.Input, fd, c.Chosen.HostPath, recordSize);
  return dos::kOk;
}

// The run-time error noted while errors are trapped, if any: the conversion
// is given up and the error goes into the Result. True when there was one.
bool TakeTrapped(Conversion& c, Step step) {
  if (!platform::RunErrorTrapped()) return false;
  EndConversion(c);
  const platform::TrappedError error = platform::TakeTrappedError();
  c.Result.RunTimeError = error.Code;
  c.Result.RunTimeErrno = error.Errno;
  c.Result.RunTimeStep = step;
  return true;
}

// The bound file's name now means another file: a run-time error.
void LostBoundFile(Conversion& c, int code) {
  c.Result.FileReplaced = true;
  platform::RunError(code);
}

// Puts the complete new file in place: over the chosen file, or as the
// output (a new name, or over the output file that existed). Returns a DOS
// error number.
int PutInPlace(Conversion& c, dos::NewFile& out) {
  if (c.OutputHostPath.empty()) return dos::ReplaceBoundFile(out, c.Chosen);
  if (dos::IsBound(c.Output)) return dos::ReplaceBoundFile(out, c.Output);
  return dos::NameNewFile(out, std::string(dos::HostNameOf(c.OutputHostPath)));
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
    default:
      return BackupResult::CannotCreate;
  }
}

// Makes room in the directory for the backup of the chosen file at name:
// an entry of that name in any letter case moves to the first free kept
// name NAME.$H1 .. NAME.$H9 (free: no entry of that name in any case), so
// no earlier backup is ever overwritten. The chosen file itself (a backup
// chosen for conversion, or another name of it) keeps its name, and its
// backup takes the first free kept name instead. Gives the name the backup
// is to take; empty when none is free.
std::string FreeBackupName(int directory, const std::string& name, const dos::BoundFile& chosen) {
  std::vector<std::string> names{name};
  for (char digit = '1'; digit <= '9'; ++digit) {
    names.push_back(name);
    names.back().back() = digit;  // the G of .$HG
  }
  const std::vector<std::string> found = dos::BackupEntriesNamed(directory, names);
  if (found[0].empty()) return name;
  struct stat st {};
  const bool chosenFile = fstatat(directory, found[0].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                          st.st_dev == chosen.Device && st.st_ino == chosen.Inode;
  for (std::size_t i = 1; i < names.size(); ++i) {
    if (!found[i].empty()) continue;
    if (chosenFile) return names[i];
    const int code = dos::RenameExclusiveAt(directory, found[0], names[i]);
    if (code == dos::kOk) return name;
    if (code != dos::kFileExists) return {};
  }
  return {};
}

// True when the file's size is also a whole number of records of a version
// other than the source's.
bool FitsAnotherVersion(const Conversion& c) {
  for (const FileVersion& version : kFileVersions) {
    const RecordLayout& layout = version.Layout;
    if (&layout != c.Pair->Source && c.FileSize % static_cast<std::int32_t>(layout.Size) == 0) {
      return true;
    }
  }
  return false;
}

}  // namespace

Outcome ConvertFile(Conversion& c) {
  // The screen the caller left (the panel, without the picker) is seen
  // while the steps run.
  platform::console::Present();
  c.Result.Reached = kNotChecked;
  const bool checked = CheckFile(c);
  if (TakeTrapped(c, Step::Check) || !checked) return c.Result;
  c.Result.Reached = kNotLoaded;
  const bool loaded = LoadFile(c);
  if (TakeTrapped(c, Step::Load) || !loaded) return c.Result;
  c.Result.Reached = kNotWritten;
  if (c.Backup != BackupRule::None) {
    const BackupResult backup = BackupFile(c);
    if (TakeTrapped(c, Step::Backup)) return c.Result;
    if (backup != BackupResult::Made && c.Backup == BackupRule::Required) {
      EndConversion(c);
      return c.Result;
    }
  }
  WriteConverted(c);
  if (TakeTrapped(c, Step::Write)) return c.Result;
  c.Result.Reached = kConverted;
  return c.Result;
}

bool CheckFile(Conversion& c) {
  const std::uint32_t recordSize = c.Pair->Source->Size;
  int code = dos::kOk;
  if (!dos::IsBound(c.Chosen)) code = dos::BindDosPath(c.Chosen, View(c.FileName));
  if (code == dos::kOk) code = OpenInput(c, recordSize);
  if (code != dos::kOk) {
    c.Result.Refused = Refusal::NotOpened;
    c.Result.OpenError = code;
    return false;
  }
  // The size of the file just opened: the name is not resolved again.
  c.FileSize = static_cast<std::int32_t>(dos::ByteSize(c.Input));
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
  if (GetLink(first.Bytes, c.Pair->Source->ParentLink) != 0) {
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
    GoodsNode* root = NewNode(c);
    if (root == nullptr || !LoadNode(c, root, nullptr)) {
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
  GoodsNode* node = AllocateNode(*c.Pair->Source);
  if (node == nullptr) {
    c.Result.Refused = Refusal::OutOfMemory;
    c.Result.OutOfMemoryAt = c.Result.RecordsLoaded + 1;
    Tell(c, kNoMemoryMessage);
  }
  return node;
}

bool LoadNode(Conversion& c, GoodsNode* node, GoodsNode* parent) {
  const RecordLayout& layout = *c.Pair->Source;
  RecordReader reader;
  StartReader(reader, layout, c.Input);
  GoodsNode* last = nullptr;  // the node read before this one
  std::int32_t lastDepth = 0;
  RecordPlace place;
  for (;;) {
    // The file ends before the announced record: its node is never linked.
    if (!ReadNextRecord(reader, c.Input, RecordOf(*node), place)) return true;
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
    if (CaseOf(GetLink(RecordOf(*node), layout.ChildLink)) == LinkCase::One) {
      node->Child = ChildMarker();
    }
    last = node;
    lastDepth = place.Depth;
    if (!InTree(reader)) return true;
    node = NewNode(c);
    if (node == nullptr) return false;
  }
}

BackupResult BackupFile(Conversion& c) {
  std::string name;
  if (c.BackupHostPath.empty()) {
    c.BackupName = platform::Str<80>(View(NameOfPath(View(c.FileName))));
    Append(c.BackupName, ".$HG");
    name = std::string(View(c.BackupName));
  } else {
    name = std::string(dos::HostNameOf(c.BackupHostPath));
    c.BackupName = platform::Str<80>(name);
  }
  // The backup's directory, opened once: the current directory, the one the
  // chosen file was named in, or the one BackupHostPath names.
  const std::string in = c.BackupHostPath.empty() ? "." : dos::HostDirectoryOf(c.BackupHostPath);
  dos::OwnedFd opened;
  int directory = -1;
  if (!c.BackupHostPath.empty() && in == c.Chosen.NamedIn) {
    directory = dos::NamedDirectoryOf(c.Chosen);
  } else {
    opened.Reset(dos::OpenDirectory(in));
    directory = opened;
    c.BackupReport = {kCopyNoDestination, errno};
  }
  if (directory >= 0) {
    // Held until the conversion ends: for other programs converting there,
    // the backup and the rewrite are one step, so a second run over the file
    // finds it converted and leaves the backups alone.
    c.Chosen.Lock.Reset(dos::LockDirectory(directory));
    const bool bound = dos::StillBound(c.Chosen);
    const std::string free = bound ? FreeBackupName(directory, name, c.Chosen) : std::string();
    if (!bound) {
      c.BackupReport = {kCopyNoSource, ENOENT};
    } else if (free.empty()) {
      c.BackupReport = {kBackupNoFreeName, EEXIST};
    } else {
      if (free != name) {
        c.BackupName = platform::Str<80>(free);
        if (!c.BackupHostPath.empty()) c.BackupHostPath = dos::JoinHostPath(in, free);
      }
      c.BackupReport = CopyBoundFile(c.Chosen, directory, free);
    }
  }
  const BackupResult result = BackupResultOf(c.BackupReport.Code);
  c.Result.Backup = result;
  if (result != BackupResult::Made) c.Result.BackupErrno = c.BackupReport.Error;
  // A source that cannot be opened is a bound file no longer at its name.
  if (c.BackupReport.Code == kCopyNoSource) c.Result.FileReplaced = true;
  if (result != BackupResult::Made && c.Backup != BackupRule::Required) ShowNoBackup(c);
  return result;
}

namespace {

// Converted records waiting to be written as one block: the file takes the
// same bytes in the same order as record by record, at a fraction of the
// calls and copies.
struct RecordBatch {
  static constexpr std::size_t kRecords = 128;
  std::uint8_t Bytes[kRecords * kLargestRecord];
  std::size_t Count = 0;
};

void WriteBatch(dos::File& out, RecordBatch& batch, std::size_t recordSize) {
  const auto bytes = static_cast<std::uint32_t>(batch.Count * recordSize);
  batch.Count = 0;
  if (bytes > 0 && dos::WriteBlock(out, batch.Bytes, bytes) < bytes) {
    platform::RunError(platform::kErrorWriteShort);
  }
}

}  // namespace

void WriteNode(const Conversion& c, dos::File& out, const GoodsNode* node) {
  const GoodsNode* stop = node == nullptr ? nullptr : node->Parent;
  const std::size_t size = c.Pair->Target->Size;
  RecordBatch batch;
  while (node != nullptr) {
    if (batch.Count == 0) std::memset(batch.Bytes, 0, sizeof batch.Bytes);
    ConvertRecordInto(*node, *c.Pair->Source, *c.Pair->Target, batch.Bytes + batch.Count * size);
    if (++batch.Count == RecordBatch::kRecords) WriteBatch(out, batch, size);
    if (IsNode(node->Child)) {
      node = node->Child;
      continue;
    }
    while (node != stop && node->Next == nullptr) node = node->Parent;
    node = node == stop ? nullptr : node->Next;
  }
  WriteBatch(out, batch, size);
}

void WriteConverted(Conversion& c) {
  const std::uint32_t recordSize = c.Pair->Target->Size;
  if (c.OutputFd >= 0) {
    dos::File out;
    dos::AttachFile(out, fcntl(c.OutputFd, F_DUPFD_CLOEXEC, 0), "", recordSize);
    WriteNode(c, out, c.Root);
    dos::Close(out);
    EndConversion(c);
    return;
  }
  const std::string& target = c.OutputHostPath.empty() ? c.Chosen.Name
                              : dos::IsBound(c.Output) ? c.Output.Name
                                                       : c.OutputHostPath;
  dos::NewFile out;
  dos::OwnedFd outputDirectory;
  int directory = c.Chosen.Directory;
  if (!c.OutputHostPath.empty()) {
    if (dos::IsBound(c.Output)) {
      directory = c.Output.Directory;
    } else {
      outputDirectory.Reset(dos::OpenDirectory(dos::HostDirectoryOf(c.OutputHostPath)));
      directory = outputDirectory;
    }
  }
  int code = directory < 0 ? dos::OpenError(errno)
                           : dos::CreateNewFile(out, directory, target, recordSize);
  if (code != dos::kOk) {
    platform::RunError(code);
    EndConversion(c);
    return;
  }
  WriteNode(c, out.Out, c.Root);
  // A trapped run-time error: the new file is not whole and is never put
  // in place.
  if (platform::RunErrorTrapped()) {
    dos::DiscardNewFile(out);
    EndConversion(c);
    return;
  }
  if (c.HoldStopSignals) platform::HoldStopSignals();
  code = PutInPlace(c, out);
  if (code == dos::kFileNotFound) {
    LostBoundFile(c, code);
  } else if (code != dos::kOk) {
    platform::RunError(code);
  }
  EndConversion(c);
}

void EndConversion(Conversion& c) {
  if (dos::IsOpen(c.Input)) dos::Close(c.Input);
  if (c.HoldsNodes) platform::heap::Release(c.NodesMark);
  c.HoldsNodes = false;
  c.Root = nullptr;
}

std::string_view VersionOf(const RecordLayout& layout) {
  const FileVersion* version = VersionOfLayout(layout);
  return version == nullptr ? std::string_view() : version->Name;
}

bool IsWholeFileOf(const dos::BoundFile& file, const RecordLayout& layout, int inputFd) {
  const ConversionPair asLayout = {&layout, &layout};
  Conversion c;
  c.Pair = &asLayout;
  c.Show = nullptr;
  c.Chosen = dos::SameBinding(file);
  c.InputFd = inputFd;
  const bool loaded = CheckFile(c) && LoadFile(c);
  EndConversion(c);
  return loaded && c.Result.RecordsLoaded == c.Result.Records;
}

const RecordLayout* OtherVersionOf(const dos::BoundFile& file, const ConversionPair& pair,
                                   int inputFd) {
  const RecordLayout* found = nullptr;
  for (const FileVersion& version : kFileVersions) {
    const RecordLayout* layout = &version.Layout;
    if (layout == pair.Source || !IsWholeFileOf(file, *layout, inputFd)) continue;
    if (found != nullptr) return nullptr;
    found = layout;
  }
  return found;
}

}  // namespace convert
