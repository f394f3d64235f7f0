#include "convert/conversion.h"

#include "convert/colours.h"
#include "convert/file_services.h"
#include "kit/screen_write.h"
#include "platform/dos/replace.h"
#include "platform/runtime_error.h"

namespace convert {
namespace dos = platform::dos;
using platform::String;

const ConversionPair kPair103 = {&kLayout102, &kLayout103, " is not a v1.01/1.02 file "};
const ConversionPair kPair104 = {&kLayout103, &kLayout104, " is not a v1.03 file "};

namespace {

void ShowOnClearScreen(std::string_view message) {
  kit::ClearScreen();
  ShowError(message);
}

void ShowNotVersion(const Conversion& c) {
  String<255> message = platform::Str<255>(" Sorry, but ");
  Append(message, View(NameOfPath(View(c.FileName))));
  Append(message, ".");
  Append(message, View(ExtOfPath(View(c.FileName))));
  Append(message, c.Pair->NotVersionText);
  ShowOnClearScreen(View(message));
}

void ShowNoBackup(const Conversion& c) {
  String<255> message = platform::Str<255>(" Unable to create backup:  ");
  Append(message, View(c.BackupName));
  Append(message, " ");
  ShowOnClearScreen(View(message));
}

// Moves an existing file of the backup's name NAME.$HG to the first free
// NAME.$H1 .. NAME.$H9, so no earlier backup is ever overwritten. False when
// the name stays taken.
bool FreeBackupName(const Conversion& c) {
  if (!dos::Exists(View(c.BackupName))) return true;
  String<80> kept = c.BackupName;
  for (char digit = '1'; digit <= '9'; ++digit) {
    kept.Chars[Length(kept) - 1] = digit;  // the G of .$HG
    if (!dos::Exists(View(kept))) return dos::RenameFile(View(c.BackupName), View(kept)) == dos::kOk;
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

bool CheckFile(Conversion& c) {
  const std::uint32_t recordSize = c.Pair->Source->Size;
  if (dos::OpenExisting(c.Input, View(c.FileName), recordSize) != dos::kOk) return false;
  c.FileSize = FileSizeOf(View(c.FileName));
  if (c.FileSize < 0 || c.FileSize % static_cast<std::int32_t>(recordSize) != 0) {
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
  const int code = dos::OpenExisting(c.Input, View(c.FileName), c.Pair->Source->Size);
  if (code != dos::kOk) platform::RunError(code);
  return true;
}

bool LoadFile(Conversion& c) {
  if (!CheckFirstRecord(c)) return false;
  c.NodesMark = platform::heap::TakeMark();
  c.HoldsNodes = true;
  c.Root = nullptr;
  if (!dos::Eof(c.Input)) {
    GoodsNode* root = NewNode(c);
    if (root == nullptr || !LoadNode(c, root, nullptr)) {
      EndConversion(c);
      return false;
    }
    c.Root = root;
  }
  dos::Close(c.Input);
  return true;
}

GoodsNode* NewNode(const Conversion& c) {
  GoodsNode* node = AllocateNode(*c.Pair->Source);
  if (node == nullptr) ShowOnClearScreen(" Not enough memory to add record ");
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
  c.BackupName = platform::Str<80>(View(NameOfPath(View(c.FileName))));
  Append(c.BackupName, ".$HG");
  if (!FreeBackupName(c) || CopyFile(View(c.FileName), View(c.BackupName)) != kCopied) {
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
  dos::File out;
  int code = dos::CreateReplacement(out, View(c.FileName), c.Pair->Target->Size);
  if (code != dos::kOk) platform::RunError(code);
  WriteNode(c, out, c.Root);
  code = dos::CommitReplacement(out, View(c.FileName));
  if (code != dos::kOk) platform::RunError(code);
  EndConversion(c);
}

void EndConversion(Conversion& c) {
  if (dos::IsOpen(c.Input)) dos::Close(c.Input);
  if (c.HoldsNodes) platform::heap::Release(c.NodesMark);
  c.HoldsNodes = false;
  c.Root = nullptr;
}

}  // namespace convert
