#include "convert/conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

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

// The host path of the backup: BackupHostPath, or BackupName in the
// current directory; empty when it cannot be had.
std::string BackupPathOf(const Conversion& c) {
  if (!c.BackupHostPath.empty()) return c.BackupHostPath;
  std::string host;
  return dos::ResolvePath(View(c.BackupName), host) == dos::kOk ? host : std::string();
}

// Moves an existing file of the backup's name NAME.$HG to the first free
// NAME.$H1 .. NAME.$H9, so no earlier backup is ever overwritten. NotTried
// when the name is free for the backup; otherwise why it stays taken.
BackupResult FreeBackupName(const std::string& backup, const dos::BoundFile& chosen) {
  struct stat st {};
  if (lstat(backup.c_str(), &st) != 0) {
    return errno == ENOENT ? BackupResult::NotTried : BackupResult::NoFreeName;
  }
  // The chosen file itself (a backup chosen for conversion, or another name
  // of it) keeps its name: there is then no backup.
  if (st.st_dev == chosen.Device && st.st_ino == chosen.Inode) return BackupResult::IsChosenFile;
  std::string kept = backup;
  for (char digit = '1'; digit <= '9'; ++digit) {
    kept.back() = digit;  // the G of .$HG
    const int code = dos::RenameExclusive(backup, kept);
    if (code != dos::kFileExists) {
      return code == dos::kOk ? BackupResult::NotTried : BackupResult::NoFreeName;
    }
  }
  return BackupResult::NoFreeName;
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
  return dos::NameNewFile(out, c.OutputHostPath);
}

// What a copy's result means for the backup.
BackupResult BackupResultOf(std::uint8_t copied) {
  switch (copied) {
    case kCopied:
      return BackupResult::Made;
    case kCopyShortWrite:
      return BackupResult::ShortCopy;
    default:
      return BackupResult::CannotCreate;
  }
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
  dos::Close(c.Input);
  if (GetLink(first.Bytes, c.Pair->Source->ParentLink) != 0) {
    c.Result.Refused = Refusal::HasParent;
    ShowNotVersion(c);
    return false;
  }
  const int code = OpenInput(c, c.Pair->Source->Size);
  if (code != dos::kOk) LostBoundFile(c, code);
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
  if (c.BackupHostPath.empty()) {
    c.BackupName = platform::Str<80>(View(NameOfPath(View(c.FileName))));
    Append(c.BackupName, ".$HG");
  } else {
    c.BackupName = platform::Str<80>(dos::HostNameOf(c.BackupHostPath));
  }
  const std::string backup = BackupPathOf(c);
  BackupResult result = backup.empty() ? BackupResult::NoFreeName : FreeBackupName(backup, c.Chosen);
  if (result == BackupResult::NotTried) result = BackupResultOf(CopyBoundFile(c.Chosen, backup));
  c.Result.Backup = result;
  if (result != BackupResult::Made && c.Backup != BackupRule::Required) ShowNoBackup(c);
  return result;
}

void WriteNode(const Conversion& c, dos::File& out, const GoodsNode* node) {
  const GoodsNode* stop = node == nullptr ? nullptr : node->Parent;
  while (node != nullptr) {
    const GoodsRecord record = ConvertRecord(*node, *c.Pair->Source, *c.Pair->Target);
    dos::WriteRecord(out, record.Bytes);
    if (IsNode(node->Child)) {
      node = node->Child;
      continue;
    }
    while (node != stop && node->Next == nullptr) node = node->Parent;
    node = node == stop ? nullptr : node->Next;
  }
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
  const std::string& target = c.OutputHostPath.empty() ? c.Chosen.HostPath
                              : dos::IsBound(c.Output) ? c.Output.HostPath
                                                       : c.OutputHostPath;
  dos::NewFile out;
  int code = dos::CreateNewFile(out, dos::HostDirectoryOf(target), target, recordSize);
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
  c.Chosen = file;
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
