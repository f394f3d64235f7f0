#include "convert/conversion.h"

#include <sys/stat.h>

#include <cerrno>

#include "convert/file_services.h"
#include "convert/show_error.h"
#include "kit/screen_write.h"
#include "platform/console.h"
#include "platform/dos/replace.h"
#include "platform/runtime_error.h"

namespace convert {
namespace dos = platform::dos;
using platform::String;

const ConversionPair kPair103 = {&kLayout102, &kLayout103, " is not a v1.01/1.02 file "};
const ConversionPair kPair104 = {&kLayout103, &kLayout104, " is not a v1.03 file "};

void ShowOnClearScreen(std::string_view message) {
  kit::ClearScreen();
  ShowError(message);
}

namespace {

void Tell(const Conversion& c, std::string_view message) {
  if (c.Show) c.Show(message);
}

const RecordLayout* const kVersions[] = {&kLayout102, &kLayout103, &kLayout104};

void ShowNotVersion(const Conversion& c) {
  String<255> message = platform::Str<255>(" Sorry, but ");
  if (c.ShownName.empty()) {
    Append(message, View(NameOfPath(View(c.FileName))));
    Append(message, ".");
    Append(message, View(ExtOfPath(View(c.FileName))));
  } else {
    Append(message, c.ShownName);
  }
  Append(message, c.Pair->NotVersionText);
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
  for (const RecordLayout* layout : kVersions) {
    if (layout != c.Pair->Source && c.FileSize % static_cast<std::int32_t>(layout->Size) == 0) {
      return true;
    }
  }
  return false;
}

// The nearest of node's ancestors below stop whose record announces a next
// sibling still to be read, or nullptr when the sequence begun under stop is
// complete. The parent links serve as the walk's stack.
GoodsNode* PendingAncestor(GoodsNode* node, const GoodsNode* stop, const RecordLayout& layout) {
  while (node != stop && !AnnouncesNext(RecordOf(*node), layout)) node = node->Parent;
  return node == stop ? nullptr : node;
}

}  // namespace

Outcome ConvertFile(Conversion& c) {
  // The screen the caller left (the panel, without the picker) is seen
  // while the steps run.
  platform::console::Present();
  c.Result.Reached = kNotChecked;
  if (!CheckFile(c)) return c.Result;
  c.Result.Reached = kNotLoaded;
  if (!LoadFile(c)) return c.Result;
  BackupFile(c);
  WriteConverted(c);
  c.Result.Reached = kConverted;
  return c.Result;
}

bool CheckFile(Conversion& c) {
  const std::uint32_t recordSize = c.Pair->Source->Size;
  int code = dos::kOk;
  if (!dos::IsBound(c.Chosen)) code = dos::BindDosPath(c.Chosen, View(c.FileName));
  if (code == dos::kOk) code = dos::OpenBound(c.Input, c.Chosen, recordSize);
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
  const int code = dos::OpenBound(c.Input, c.Chosen, c.Pair->Source->Size);
  if (code != dos::kOk) platform::RunError(code);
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
  const GoodsNode* stop = parent;
  GoodsNode** announcedBy = nullptr;  // the link that announced node
  for (;;) {
    if (dos::Eof(c.Input)) {
      // The file ends before the announced record: the link is dropped.
      if (announcedBy != nullptr) *announcedBy = nullptr;
      return true;
    }
    std::uint8_t* record = RecordOf(*node);
    dos::ReadRecord(c.Input, record);
    ++c.Result.RecordsLoaded;
    node->Parent = parent;
    if (CaseOf(GetLink(record, layout.ChildLink)) == LinkCase::One) node->Child = ChildMarker();
    if (AnnouncesChild(record, layout)) {
      announcedBy = &node->Child;
      parent = node;
    } else if (AnnouncesNext(record, layout)) {
      announcedBy = &node->Next;
    } else {
      GoodsNode* open = PendingAncestor(parent, stop, layout);
      if (open == nullptr) return true;
      announcedBy = &open->Next;
      parent = open->Parent;
    }
    node = NewNode(c);
    if (node == nullptr) return false;
    *announcedBy = node;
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
  if (result != BackupResult::Made) ShowNoBackup(c);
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
  dos::NewFile out;
  int code = dos::CreateNewFile(out, dos::HostDirectoryOf(c.Chosen.HostPath), c.Chosen.HostPath,
                                c.Pair->Target->Size);
  if (code != dos::kOk) platform::RunError(code);
  WriteNode(c, out.Out, c.Root);
  code = dos::ReplaceBoundFile(out, c.Chosen);
  if (code != dos::kOk) platform::RunError(code);
  EndConversion(c);
}

void EndConversion(Conversion& c) {
  if (dos::IsOpen(c.Input)) dos::Close(c.Input);
  if (c.HoldsNodes) platform::heap::Release(c.NodesMark);
  c.HoldsNodes = false;
  c.Root = nullptr;
}

std::string_view VersionOf(const RecordLayout& layout) {
  if (&layout == &kLayout102) return "v1.01/1.02";
  return &layout == &kLayout103 ? "v1.03" : "v1.04";
}

bool IsWholeFileOf(const dos::BoundFile& file, const RecordLayout& layout) {
  const ConversionPair asLayout = {&layout, &layout, ""};
  Conversion c;
  c.Pair = &asLayout;
  c.Show = nullptr;
  c.Chosen = file;
  const bool loaded = CheckFile(c) && LoadFile(c);
  EndConversion(c);
  return loaded && c.Result.RecordsLoaded == c.Result.Records;
}

const RecordLayout* OtherVersionOf(const dos::BoundFile& file, const ConversionPair& pair) {
  const RecordLayout* found = nullptr;
  for (const RecordLayout* layout : kVersions) {
    if (layout == pair.Source || !IsWholeFileOf(file, *layout)) continue;
    if (found != nullptr) return nullptr;
    found = layout;
  }
  return found;
}

}  // namespace convert
