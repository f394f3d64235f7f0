#pragma once
// A loaded record in memory while a file is converted: the record's bytes as
// read, in the source layout, right behind three links that replace the
// stored link values. Nodes come from the heap, one block each, and are
// released together when their conversion ends.
#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "convert/record_layout.h"

namespace convert {

struct GoodsNode {
  GoodsNode* Parent;  // nullptr for a top-level record
  GoodsNode* Child;   // nullptr, ChildMarker(), or the first child
  GoodsNode* Next;    // nullptr or the next sibling
};

// The child marker: a record whose stored ChildLink is one.
inline GoodsNode childMarker{};
inline GoodsNode* ChildMarker() { return &childMarker; }
// True for a first child that is a real node (not none, not the marker).
inline bool IsNode(const GoodsNode* child) { return child != nullptr && child != &childMarker; }

// The bytes of one node and its record in the given layout.
std::size_t NodeBytes(const RecordLayout& layout);

// A node with no links from the heap, or nullptr when the heap cannot give
// NodeBytes(layout) in one piece.
GoodsNode* AllocateNode(const RecordLayout& layout);

// The record's bytes (the layout's size of them) behind the node.
inline std::uint8_t* RecordOf(GoodsNode& node) {
  return reinterpret_cast<std::uint8_t*>(&node + 1);
}
inline const std::uint8_t* RecordOf(const GoodsNode& node) {
  return reinterpret_cast<const std::uint8_t*>(&node + 1);
}

// The node in the target layout, ready to be written: texts cut to the
// smaller of the two capacities, the data block copied, each link written
// as LinkNone, LinkMarker or LinkPresent from the node's own links.
GoodsRecord ConvertRecord(const GoodsNode& node, const RecordLayout& source,
                          const RecordLayout& target);
// The same into the target.Size bytes at slot (a slot of a block of records
// to be written together), which it writes whole. Inline, so that a caller
// with layouts known when it is compiled gets fixed moves.
inline void ConvertRecord(const GoodsNode& node, const RecordLayout& source,
                          const RecordLayout& target, std::uint8_t* slot);

namespace node_detail {

// 0 for none, 1 for the marker, 2 for a node; without a branch, as the
// three come in no order a predictor could learn.
inline std::uint32_t LinkValue(const GoodsNode* link) {
  return static_cast<std::uint32_t>(link != nullptr) << static_cast<unsigned>(link != &childMarker);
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
inline constexpr std::uint64_t kFirstBytes[9] = {0,
                                                 0xff,
                                                 0xffff,
                                                 0xffffff,
                                                 0xffffffff,
                                                 0xffffffffff,
                                                 0xffffffffffff,
                                                 0xffffffffffffff,
                                                 ~std::uint64_t{0}};

// The source text cut to both capacities into a cleared record; a damaged
// length byte above the source capacity gives the whole source field. The
// text goes in whole 8-byte words, as many as the smaller capacity needs
// whatever the length (the loop runs the same for every record), with the
// bytes past the text written as zeros: the field keeps its cleared bytes,
// and the up to 7 bytes beyond it, in the field that follows, are zeros
// until that field is written.
inline void CopyText(const std::uint8_t* from, TextField source, std::uint8_t* to,
                     TextField target) {
  const unsigned capacity = std::min(source.Capacity, target.Capacity);
  const unsigned length = std::min<unsigned>(from[source.Offset], capacity);
  to[target.Offset] = static_cast<std::uint8_t>(length);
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

}  // namespace node_detail

inline void ConvertRecord(const GoodsNode& node, const RecordLayout& source,
                          const RecordLayout& target, std::uint8_t* slot) {
  using node_detail::CopyText;
  using node_detail::LinkValue;
  // The fields in the order they lie: a text's zero words beyond it are
  // overwritten by the field that follows. A written link's upper bytes
  // stay zero.
  std::memset(slot, 0, target.Size);
  const std::uint8_t* in = RecordOf(node);
  CopyText(in, source.Text1, slot, target.Text1);
  std::memcpy(slot + target.DataBlock, in + source.DataBlock, kDataBlockSize);
  CopyText(in, source.Text2, slot, target.Text2);
  CopyText(in, source.Text3, slot, target.Text3);
  slot[target.ParentLink] = static_cast<std::uint8_t>(LinkValue(node.Parent));
  slot[target.NextLink] = static_cast<std::uint8_t>(LinkValue(node.Next));
  slot[target.ChildLink] = static_cast<std::uint8_t>(LinkValue(node.Child));
}

}  // namespace convert
