#include "convert/conversion.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "convert/block_writer.h"
#include "convert/file_services.h"
#include "convert/record_blocks.h"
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
  if (c.OutputHostPath.empty()) {
    const int code = dos::ReplaceBoundFile(out, c.Chosen);
    if (code == dos::kOk) c.Result.Written = {out.Device, out.Inode};
    return code;
  }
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
  std::vector<std::string> names(10, name);
  for (std::size_t i = 1; i < names.size(); ++i) {
    names[i].back() = static_cast<char>('0' + i);  // the G of .$HG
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

// The directory the backup goes to: its host path's, or the current one.
std::string BackupDirectoryName(const Conversion& c) {
  return c.BackupHostPath.empty() ? "." : dos::HostDirectoryOf(c.BackupHostPath);
}

// The backup's directory, in: the one the chosen file was named in when
// that is it, otherwise opened once into BackupDirectory; -1 with errno set.
int BackupDirectoryOf(Conversion& c, const std::string& in) {
  if (!c.BackupHostPath.empty() && in == c.Chosen.NamedIn) return dos::NamedDirectoryOf(c.Chosen);
  if (c.BackupDirectory < 0) c.BackupDirectory.Reset(dos::OpenDirectory(in));
  return c.BackupDirectory;
}

// A file this large has its backup copied while it loads.
constexpr std::int32_t kCopyAheadBytes = 4 << 20;

}  // namespace

void BeginBackup(Conversion& c) {
  if (c.Backup == BackupRule::None || c.FileSize < kCopyAheadBytes) return;
  const int directory = BackupDirectoryOf(c, BackupDirectoryName(c));
  if (directory >= 0) StartCopyAhead(c.Ahead, c.Chosen, directory);
}

Outcome ConvertFile(Conversion& c) {
  // The screen the caller left (the panel, without the picker) is seen
  // while the steps run.
  platform::console::Present();
  c.Result.Reached = kNotChecked;
  const bool checked = CheckFile(c);
  if (TakeTrapped(c, Step::Check) || !checked) return c.Result;
  c.Result.Reached = kNotLoaded;
  BeginBackup(c);
  const bool loaded = LoadFile(c);
  if (TakeTrapped(c, Step::Load) || !loaded) {
    EndConversion(c);
    return c.Result;
  }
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
    // The nodes of every record, when they all fit, are committed at once.
    const std::size_t bytes = NodeBytes(*c.Pair->Source);
    const auto records = static_cast<std::size_t>(c.Result.Records);
    const std::size_t need = (records - 1) * ((bytes + 7) / 8 * 8) + bytes;
    if (need <= platform::heap::MaxAvail()) platform::heap::Prepare(need);
    GoodsNode* root = NewNode(c);
    const bool loaded = root != nullptr && LoadNode(c, root, nullptr);
    platform::heap::WaitForPages();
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
  GoodsNode* node = AllocateNode(*c.Pair->Source);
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
    const std::size_t bytes = NodeBytes(*c.Pair->Source);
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
  const RecordLayout& layout = *c.Pair->Source;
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
  const std::string in = BackupDirectoryName(c);
  const int directory = BackupDirectoryOf(c, in);
  if (directory < 0) c.BackupReport = {kCopyNoDestination, errno};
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
      c.BackupReport = CopyBoundFile(c.Chosen, directory, free, &c.Ahead);
    }
  }
  DropCopyAhead(c.Ahead);
  c.BackupDirectory.Reset();
  const BackupResult result = BackupResultOf(c.BackupReport.Code);
  c.Result.Backup = result;
  if (result != BackupResult::Made) c.Result.BackupErrno = c.BackupReport.Error;
  // A source that cannot be opened is a bound file no longer at its name.
  if (c.BackupReport.Code == kCopyNoSource) c.Result.FileReplaced = true;
  if (result != BackupResult::Made && c.Backup != BackupRule::Required &&
      !platform::RunErrorTrapped()) {
    ShowNoBackup(c);
  }
  return result;
}

namespace {

// Converted records go to the file in blocks of 1 MiB, straight to its
// descriptor (its buffer stays empty): the file takes the same bytes in the
// same order as record by record, at a fraction of the calls and copies.
// A block ends where its bytes do, in the middle of a record (the rest of
// it starts the next block), so every write starts at a whole page of the
// file and the kernel can take it in large folios. From the second block
// on, a thread of its own writes each block while the next one is
// converted, into the other of two buffers.
constexpr std::size_t kBatchBytes = 1 << 20;
alignas(64) std::uint8_t batchData[2][kBatchBytes + kLargestRecord];

// Converts a node into a slot of a block.
inline void ConvertSlot(const GoodsNode& node, const RecordLayout& source,
                        const RecordLayout& target, std::uint8_t* slot) {
  std::memset(slot, 0, target.Size);
  ConvertRecordInto(node, source, target, slot);
}

// The same with the two layouts of a pair known when this is compiled, so
// every field is a fixed move.
template <RecordLayout Source, RecordLayout Target>
struct FixedPair {
  void operator()(const GoodsNode& node, std::uint8_t* slot) const {
    ConvertSlot(node, Source, Target, slot);
  }
};

// Writes node and everything after it in pre-order, converted. The walk
// reads each node once, and after it only nodes that follow it in
// pre-order: the next siblings still to come wait on a stack instead of
// being found again through the parents.
template <typename Convert>
void WriteTreeWith(dos::File& out, const GoodsNode* node, std::size_t size, Convert convert) {
  // What the file's buffer holds goes first; nothing is written after an
  // error. Later errors come only from the writing of a block.
  if (!dos::FlushBlocks(out)) platform::RunError(platform::kErrorWriteShort);
  if (platform::RunErrorTrapped()) return;
  BlockWriter writer;
  writer.Fd = out.Fd;
  std::uint8_t* block = batchData[0];
  std::size_t fill = 0;
  std::vector<const GoodsNode*> pending;
  while (node != nullptr) {
    convert(*node, block + fill);
    if (IsNode(node->Child)) {
      if (node->Next != nullptr) pending.push_back(node->Next);
      node = node->Child;
    } else if (node->Next != nullptr) {
      node = node->Next;
    } else if (!pending.empty()) {
      node = pending.back();
      pending.pop_back();
    } else {
      node = nullptr;
    }
    fill += size;
    if (fill < kBatchBytes || node == nullptr) continue;
    if (!HandOver(writer, block, kBatchBytes)) break;
    std::uint8_t* next = block == batchData[0] ? batchData[1] : batchData[0];
    fill -= kBatchBytes;
    std::memcpy(next, block + kBatchBytes, fill);
    block = next;
  }
  EndBlocks(writer, block, node == nullptr ? fill : 0);
}

}  // namespace

void WriteNode(const Conversion& c, dos::File& out, const GoodsNode* node) {
  const RecordLayout& source = *c.Pair->Source;
  const RecordLayout& target = *c.Pair->Target;
  if (&source == &kLayout102 && &target == &kLayout103) {
    WriteTreeWith(out, node, target.Size, FixedPair<kLayout102, kLayout103>{});
  } else if (&source == &kLayout103 && &target == &kLayout104) {
    WriteTreeWith(out, node, target.Size, FixedPair<kLayout103, kLayout104>{});
  } else {
    WriteTreeWith(out, node, target.Size, [&](const GoodsNode& n, std::uint8_t* slot) {
      ConvertSlot(n, source, target, slot);
    });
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
  // A file put over another takes its mode; a new output the input's
  // permission bits, as cp gives a new copy.
  const dos::BoundFile* replaced = c.OutputHostPath.empty() ? &c.Chosen
                                   : dos::IsBound(c.Output) ? &c.Output
                                                            : nullptr;
  int code = directory < 0 ? dos::OpenError(errno)
                           : dos::CreateNewFile(out, directory, target, recordSize,
                                                replaced ? replaced->Mode : c.Chosen.Mode & 0777);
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
  // The nodes are written: their memory goes back while the new file is put
  // on disk and in place.
  if (c.HoldsNodes) platform::heap::ReleaseLater(c.NodesMark);
  c.HoldsNodes = false;
  c.Root = nullptr;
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
  DropCopyAhead(c.Ahead);
  c.BackupDirectory.Reset();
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
