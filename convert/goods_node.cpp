#include "convert/goods_node.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/heap.h"

namespace convert {
namespace {

GoodsNode marker{};

// 0 for none, 1 for the marker, 2 for a node; without a branch, as the
// three come in no order a predictor could learn.
std::uint32_t LinkValue(const GoodsNode* link) {
  return static_cast<std::uint32_t>(link != nullptr) << static_cast<unsigned>(link != &marker);
}

// Every text field of every layout is followed inside its record by at
// least 7 more bytes (the data block, the next text, the links), so a text
// is read and written in whole 8-byte words without leaving its record.
constexpr bool TextsHaveWordRoom() {
  for (const FileVersion& version : kFileVersions) {
    const RecordLayout& l = version.Layout;
    for (const TextField f : {l.Text1, l.Text2, l.Text3}) {
      if (f.Offset + 1 + f.Capacity + 7 > l.Size) return false;
    }
  }
  return true;
}
static_assert(TextsHaveWordRoom());
static_assert(std::endian::native == std::endian::little);

// The first n bytes of a word (n from 0 to 8).
constexpr std::uint64_t kFirstBytes[9] = {
    0, 0xff, 0xffff, 0xffffff, 0xffffffff, 0xffffffffff, 0xffffffffffff, 0xffffffffffffff,
    ~std::uint64_t{0}};

// The source text cut to both capacities into a cleared record; a damaged
// length byte above the source capacity gives the whole source field. The
// text goes in whole 8-byte words, as many as the smaller capacity needs
// whatever the length (so the loop runs the same for every record), with the
// bytes past the text written as zeros: the field keeps its cleared bytes,
// and the up to 7 bytes beyond it, in the field that follows, are zeros
// until that field is written.
void CopyText(const std::uint8_t* from, TextField source, std::uint8_t* to, TextField target) {
  const std::uint8_t capacity = std::min(source.Capacity, target.Capacity);
  const std::uint8_t length = std::min(from[source.Offset], capacity);
  to[target.Offset] = length;
  const std::uint8_t* in = from + source.Offset + 1;
  std::uint8_t* out = to + target.Offset + 1;
  for (unsigned at = 0; at < capacity; at += 8) {
    std::uint64_t word;
    std::memcpy(&word, in + at, sizeof word);
    const unsigned left = length > at ? std::min(length - at, 8u) : 0u;
    word &= kFirstBytes[left];
    std::memcpy(out + at, &word, sizeof word);
  }
}

// A written link value (0, 1 or 2) into a cleared record: its upper bytes
// stay zero.
void PutLink(std::uint8_t* cleared, std::uint8_t offset, std::uint32_t value) {
  cleared[offset] = static_cast<std::uint8_t>(value);
}

}  // namespace

GoodsNode* ChildMarker() { return &marker; }

bool IsNode(const GoodsNode* child) { return child != nullptr && child != &marker; }

std::size_t NodeBytes(const RecordLayout& layout) { return sizeof(GoodsNode) + layout.Size; }

GoodsNode* AllocateNode(const RecordLayout& layout) {
  const std::size_t bytes = NodeBytes(layout);
  if (platform::heap::MaxAvail() < bytes) return nullptr;
  void* block = platform::heap::Allocate(bytes);
  return block ? new (block) GoodsNode{nullptr, nullptr, nullptr} : nullptr;
}

std::uint8_t* RecordOf(GoodsNode& node) { return reinterpret_cast<std::uint8_t*>(&node + 1); }

const std::uint8_t* RecordOf(const GoodsNode& node) {
  return reinterpret_cast<const std::uint8_t*>(&node + 1);
}

void ConvertRecordInto(const GoodsNode& node, const RecordLayout& source,
                       const RecordLayout& target, std::uint8_t* cleared) {
  // The fields in the order they lie: a text's zero words beyond it are
  // overwritten by the field that follows.
  const std::uint8_t* in = RecordOf(node);
  CopyText(in, source.Text1, cleared, target.Text1);
  std::memcpy(cleared + target.DataBlock, in + source.DataBlock, kDataBlockSize);
  CopyText(in, source.Text2, cleared, target.Text2);
  CopyText(in, source.Text3, cleared, target.Text3);
  PutLink(cleared, target.ParentLink, LinkValue(node.Parent));
  PutLink(cleared, target.NextLink, LinkValue(node.Next));
  PutLink(cleared, target.ChildLink, LinkValue(node.Child));
}

GoodsRecord ConvertRecord(const GoodsNode& node, const RecordLayout& source,
                          const RecordLayout& target) {
  GoodsRecord out{};
  ConvertRecordInto(node, source, target, out.Bytes);
  return out;
}

}  // namespace convert
