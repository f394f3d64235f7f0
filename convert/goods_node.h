#pragma once
// A loaded record in memory while a file is converted: the record's bytes as
// read, in the source layout, right behind three links that replace the
// stored link values. Nodes come from the heap, one block each, and are
// released together when their conversion ends.
#include <cstddef>
#include <cstdint>

#include "convert/record_layout.h"

namespace convert {

struct GoodsNode {
  GoodsNode* Parent;  // nullptr for a top-level record
  GoodsNode* Child;   // nullptr, ChildMarker(), or the first child
  GoodsNode* Next;    // nullptr or the next sibling
};

// The child marker: a record whose stored ChildLink is one.
GoodsNode* ChildMarker();
// True for a first child that is a real node (not none, not the marker).
bool IsNode(const GoodsNode* child);

// The bytes of one node and its record in the given layout.
std::size_t NodeBytes(const RecordLayout& layout);

// A node with no links from the heap, or nullptr when the heap cannot give
// NodeBytes(layout) in one piece.
GoodsNode* AllocateNode(const RecordLayout& layout);

// The record's bytes (the layout's size of them) behind the node.
std::uint8_t* RecordOf(GoodsNode& node);
const std::uint8_t* RecordOf(const GoodsNode& node);

// The node in the target layout, ready to be written: texts cut to the
// smaller of the two capacities, the data block copied, each link written
// as LinkNone, LinkMarker or LinkPresent from the node's own links.
GoodsRecord ConvertRecord(const GoodsNode& node, const RecordLayout& source,
                          const RecordLayout& target);
// The same into target.Size bytes that are all zero (a slot of a block of
// records to be written together).
void ConvertRecordInto(const GoodsNode& node, const RecordLayout& source,
                       const RecordLayout& target, std::uint8_t* cleared);

}  // namespace convert
