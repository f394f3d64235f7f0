#include "program/make/made_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "convert/goods_node.h"
#include "convert/printable.h"
#include "program/dump/version.h"
#include "program/make/code_page_text.h"

namespace make {
namespace {

constexpr std::size_t kBlockTarget = 1 << 20;

// A node with its record right behind it, as convert::RecordOf finds it.
struct StagedNode {
  convert::GoodsNode Node;
  std::uint8_t Bytes[convert::kLargestRecord];
};
static_assert(offsetof(StagedNode, Bytes) == sizeof(convert::GoodsNode));

bool WriteAllAt(int fd, const std::uint8_t* bytes, std::size_t size, std::uint64_t at) {
  while (size > 0) {
    const ssize_t n = pwrite(fd, bytes, size, static_cast<off_t>(at));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
    at += static_cast<std::uint64_t>(n);
  }
  return true;
}

bool WriteAll(int fd, const std::uint8_t* bytes, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The offset just past the records added so far.
std::uint64_t EndOf(const MadeFile& file) {
  return static_cast<std::uint64_t>(file.Records) * file.Layout->Size;
}

// Sets a link of the record at offset at to LinkPresent: in the block that
// holds it, or in the file where that block has gone.
bool SetPresent(MadeFile& file, std::uint64_t at, std::uint8_t link) {
  std::vector<std::uint8_t>& block = file.Blocks[at / file.BlockBytes];
  if (!block.empty()) {
    convert::SetLink(block.data() + at % file.BlockBytes, link, convert::LinkPresent);
    return true;
  }
  std::uint8_t record[convert::kLargestRecord] = {};
  convert::SetLink(record, link, convert::LinkPresent);
  return WriteAllAt(file.Fd, record + link, 4, at + link);
}

// A slot of zeros for the next record, at the end of the file.
std::uint8_t* NewSlot(MadeFile& file, Refusal& refusal) {
  if (file.Blocks.empty() || file.Blocks.back().size() == file.BlockBytes) {
    if (file.Fd >= 0 && !file.Blocks.empty()) {
      std::vector<std::uint8_t>& full = file.Blocks.back();
      if (!WriteAllAt(file.Fd, full.data(), full.size(), EndOf(file) - full.size())) {
        refusal.WriteErrno = errno;
        return nullptr;
      }
      std::vector<std::uint8_t>().swap(full);
    }
    file.Blocks.emplace_back();
    file.Blocks.back().reserve(file.BlockBytes);
  }
  std::vector<std::uint8_t>& block = file.Blocks.back();
  block.resize(block.size() + file.Layout->Size);
  return block.data() + block.size() - file.Layout->Size;
}

bool Refuse(Refusal& refusal, std::int64_t line, std::string reason) {
  refusal.Line = line;
  refusal.Reason = std::move(reason);
  return false;
}

// True the first time a number is seen.
bool FirstSeen(MadeFile& file, std::int32_t number) {
  const auto n = static_cast<std::uint32_t>(number);
  std::vector<std::uint64_t>& page = file.Numbers[n >> 12];
  if (page.empty()) page.resize(64);
  std::uint64_t& word = page[(n >> 6) & 63];
  const std::uint64_t bit = std::uint64_t{1} << (n & 63);
  if ((word & bit) != 0) return false;
  word |= bit;
  return true;
}

// The text in the code page, in the field of the layout; false with the
// reason when it does not fit or has a character the code page lacks.
bool PutText(std::uint8_t* record, convert::TextField field, const char* name,
             std::string_view utf8, std::string& encoded, const convert::RecordLayout& layout,
             std::string& reason) {
  encoded.clear();
  char32_t bad = 0;
  switch (EncodeCodePage(utf8, encoded, bad)) {
    case Encoded::Done:
      break;
    case Encoded::NotUtf8:
      reason = std::string(name) + " is not valid UTF-8";
      return false;
    case Encoded::OutsideCodePage: {
      char code[16];
      std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(bad));
      reason = std::string(name) + " holds " + code + ", which code page 437 lacks";
      return false;
    }
  }
  if (encoded.size() > field.Capacity) {
    reason = std::string(name) + " has " + std::to_string(encoded.size()) + " characters; v" +
             dump::VersionNumber(layout) + " holds " + std::to_string(field.Capacity);
    return false;
  }
  convert::SetText(record, field, encoded);
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

bool PutData(std::uint8_t* record, std::size_t offset, std::string_view hex) {
  if (hex.empty()) {
    std::memset(record + offset, 0, convert::kDataBlockSize);
    return true;
  }
  if (hex.size() != 2 * convert::kDataBlockSize) return false;
  for (std::size_t i = 0; i < convert::kDataBlockSize; ++i) {
    const int high = HexDigit(hex[2 * i]);
    const int low = HexDigit(hex[2 * i + 1]);
    if (high < 0 || low < 0) return false;
    record[offset + i] = static_cast<std::uint8_t>(high << 4 | low);
  }
  return true;
}

// The record's parent on the path: keep tells how many records of the path
// stay (the parent is the last of them); the record after them, if any, is
// the record's previous sibling. False when the parent is not on the path
// or carries the child marker.
bool FindParent(const MadeFile& file, const InputRecord& record, std::int64_t line,
                std::size_t& keep, Refusal& refusal) {
  keep = 0;
  if (record.Parent == 0) return true;
  keep = file.Path.size();
  while (keep > 0 && file.Path[keep - 1].Number != record.Parent) --keep;
  if (keep == 0) {
    return Refuse(refusal, line,
                  "record " + std::to_string(record.Number) + ": its parent " +
                      std::to_string(record.Parent) +
                      " is not on the path of the record before it (the records it may hang "
                      "under in pre-order)");
  }
  const OpenRecord& parent = file.Path[keep - 1];
  if (parent.Marker) {
    return Refuse(refusal, parent.Line,
                  "record " + std::to_string(parent.Number) +
                      " carries the child marker, but record " + std::to_string(record.Number) +
                      " (line " + std::to_string(line) + ") is its child");
  }
  return true;
}

}  // namespace

void StartFile(MadeFile& file, const convert::RecordLayout& layout, int fd) {
  file = MadeFile{};
  file.Layout = &layout;
  file.BlockBytes = kBlockTarget / layout.Size * layout.Size;
  file.Fd = fd;
}

bool AddRecord(MadeFile& file, const InputRecord& record, std::int64_t line, Refusal& refusal) {
  if (!record.InTree) {
    ++file.LeftOut;
    return true;
  }
  if (!record.HasNumber) return Refuse(refusal, line, "no record number");
  if (!FirstSeen(file, record.Number)) {
    return Refuse(refusal, line, "record " + std::to_string(record.Number) + " is given twice");
  }
  std::size_t keep = 0;
  if (!FindParent(file, record, line, keep, refusal)) return false;

  const convert::RecordLayout& layout = *file.Layout;
  StagedNode staged{};
  std::string encoded;
  std::string reason;
  if (!PutText(staged.Bytes, layout.Text1, "text1", record.Text1, encoded, layout, reason) ||
      !PutText(staged.Bytes, layout.Text2, "text2", record.Text2, encoded, layout, reason) ||
      !PutText(staged.Bytes, layout.Text3, "text3", record.Text3, encoded, layout, reason)) {
    return Refuse(refusal, line, reason);
  }
  if (!PutData(staged.Bytes, layout.DataBlock, record.Data)) {
    return Refuse(refusal, line, "data is not 14 bytes in hex (28 hex digits)");
  }
  // The links known so far; a next sibling and a first child come with
  // later records. Only whether there is a parent is written, so the node
  // itself stands for it.
  staged.Node.Parent = record.Parent != 0 ? &staged.Node : nullptr;
  staged.Node.Child = record.Marker ? convert::ChildMarker() : nullptr;
  staged.Node.Next = nullptr;

  // The link this record brings to one already written: the next sibling
  // of the record above its parent on the path, or the parent's first child.
  bool linked = true;
  if (keep < file.Path.size()) {
    linked = SetPresent(file, file.Path[keep].At, layout.NextLink);
  } else if (keep > 0) {
    linked = SetPresent(file, file.Path[keep - 1].At, layout.ChildLink);
  }
  const std::uint64_t at = EndOf(file);
  std::uint8_t* slot = linked ? NewSlot(file, refusal) : nullptr;
  if (slot == nullptr) {
    if (refusal.WriteErrno == 0) refusal.WriteErrno = errno;
    return false;
  }
  convert::ConvertRecord(staged.Node, layout, layout, slot);
  file.Path.resize(keep);
  file.Path.push_back({record.Number, line, at, record.Marker});
  ++file.Records;
  return true;
}

bool WriteRest(MadeFile& file, int fd) {
  const int to = file.Fd >= 0 ? file.Fd : fd;
  std::uint64_t at = 0;
  for (const std::vector<std::uint8_t>& block : file.Blocks) {
    if (!block.empty()) {
      const bool written = file.Fd >= 0 ? WriteAllAt(to, block.data(), block.size(), at)
                                        : WriteAll(to, block.data(), block.size());
      if (!written) return false;
    }
    at += file.BlockBytes;
  }
  return true;
}

}  // namespace make
