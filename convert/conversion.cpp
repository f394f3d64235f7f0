#include "convert/conversion.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <vector>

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
  c.Show(View(message));
}

void ShowNoBackup(const Conversion& c) {
  String<255> message = platform::Str<255>(" Unable to create backup:  ");
  Append(message, View(c.BackupName));
  Append(message, " ");
  c.Show(View(message));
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

int ConvertFile(Conversion& c) {
  // The screen the caller left (the panel, without the picker) is seen
  // while the steps run.
  platform::console::Present();
  if (!CheckFile(c)) return kNotChecked;
  if (!LoadFile(c)) return kNotLoaded;
  BackupFile(c);
  WriteConverted(c);
  return kConverted;
}

bool CheckFile(Conversion& c) {
  const std::uint32_t recordSize = c.Pair->Source->Size;
  if (!dos::IsBound(c.Chosen) && dos::BindDosPath(c.Chosen, View(c.FileName)) != dos::kOk) {
    return false;
  }
  if (dos::OpenBound(c.Input, c.Chosen, recordSize) != dos::kOk) return false;
  // The size of the file just opened: the name is not resolved again.
  c.FileSize = static_cast<std::int32_t>(dos::ByteSize(c.Input));
  if (c.FileSize % static_cast<std::int32_t>(recordSize) != 0) {
    dos::Close(c.Input);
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
  c.RecordsLoaded = 0;
  if (!dos::Eof(c.Input)) {
    GoodsNode* root = NewNode(c);
    if (root == nullptr || !LoadNode(c, root, nullptr)) {
      EndConversion(c);
      return false;
    }
    c.Root = root;
  }
  const std::int32_t records = c.FileSize / static_cast<std::int32_t>(c.Pair->Source->Size);
  if (c.RecordsLoaded < records && FitsAnotherVersion(c)) {
    EndConversion(c);
    ShowNotVersion(c);
    return false;
  }
  dos::Close(c.Input);
  return true;
}

GoodsNode* NewNode(const Conversion& c) {
  GoodsNode* node = AllocateNode(*c.Pair->Source);
  if (node == nullptr) c.Show(" Not enough memory to add record ");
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
    ++c.RecordsLoaded;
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

void BackupFile(Conversion& c) {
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
    c.Backup = {kCopyNoDestination, errno};
  }
  if (directory >= 0) {
    // Held until the conversion ends: for other programs converting there,
    // the backup and the rewrite are one step, so a second run over the file
    // finds it converted and leaves the backups alone.
    c.Chosen.Lock.Reset(dos::LockDirectory(directory));
    const bool bound = dos::StillBound(c.Chosen);
    const std::string free = bound ? FreeBackupName(directory, name, c.Chosen) : std::string();
    if (!bound) {
      c.Backup = {kCopyNoSource, ENOENT};
    } else if (free.empty()) {
      c.Backup = {kBackupNoFreeName, EEXIST};
    } else {
      if (free != name) {
        c.BackupName = platform::Str<80>(free);
        if (!c.BackupHostPath.empty()) c.BackupHostPath = dos::JoinHostPath(in, free);
      }
      c.Backup = CopyBoundFile(c.Chosen, directory, free);
    }
  }
  if (c.Backup.Code != kCopied) ShowNoBackup(c);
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
  int code = dos::CreateNewFile(out, c.Chosen.Directory, c.Chosen.Name, c.Pair->Target->Size);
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
  c.Show = [](std::string_view) {};
  c.Chosen = dos::SameBinding(file);
  const bool loaded = CheckFile(c) && LoadFile(c);
  EndConversion(c);
  return loaded && c.RecordsLoaded == c.FileSize / static_cast<std::int32_t>(layout.Size);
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
