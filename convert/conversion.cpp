#include "convert/conversion.h"

#include <sys/stat.h>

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

// The host path of the backup: BackupHostPath, or BackupName in the
// current directory; empty when it cannot be had.
std::string BackupPathOf(const Conversion& c) {
  if (!c.BackupHostPath.empty()) return c.BackupHostPath;
  std::string host;
  return dos::ResolvePath(View(c.BackupName), host) == dos::kOk ? host : std::string();
}

// Moves an existing file of the backup's name NAME.$HG to the first free
// NAME.$H1 .. NAME.$H9, so no earlier backup is ever overwritten. False when
// the name stays taken.
bool FreeBackupName(const std::string& backup, const dos::BoundFile& chosen) {
  struct stat st {};
  if (lstat(backup.c_str(), &st) != 0) return errno == ENOENT;
  // The chosen file itself (a backup chosen for conversion, or another name
  // of it) keeps its name: there is then no backup.
  if (st.st_dev == chosen.Device && st.st_ino == chosen.Inode) return false;
  std::string kept = backup;
  for (char digit = '1'; digit <= '9'; ++digit) {
    kept.back() = digit;  // the G of .$HG
    const int code = dos::RenameExclusive(backup, kept);
    if (code != dos::kFileExists) return code == dos::kOk;
  }
  return false;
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
  dos::Close(c.Input);
  if (GetLink(first.Bytes, c.Pair->Source->ParentLink) != 0) {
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
  RecordReader reader;
  StartReader(reader, layout, c.Input);
  GoodsNode* last = nullptr;  // the node read before this one
  std::int32_t lastDepth = 0;
  RecordPlace place;
  for (;;) {
    // The file ends before the announced record: its node is never linked.
    if (!ReadNextRecord(reader, c.Input, RecordOf(*node), place)) return true;
    ++c.RecordsLoaded;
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

void BackupFile(Conversion& c) {
  if (c.BackupHostPath.empty()) {
    c.BackupName = platform::Str<80>(View(NameOfPath(View(c.FileName))));
    Append(c.BackupName, ".$HG");
  } else {
    c.BackupName = platform::Str<80>(dos::HostNameOf(c.BackupHostPath));
  }
  const std::string backup = BackupPathOf(c);
  if (backup.empty() || !FreeBackupName(backup, c.Chosen) || CopyBoundFile(c.Chosen, backup) != kCopied) {
    ShowNoBackup(c);
  }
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
  c.Show = [](std::string_view) {};
  c.Chosen = file;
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
