/*
 * Sizes and allocates a node together with its record as one block, and converts a node into a
 * record returned by value.
 */
#include "convert/goods_node.h"

#include "platform/heap.h"

namespace convert {

std::size_t NodeBytes(const RecordLayout& layout) { return sizeof(GoodsNode) + layout.Size; }

GoodsNode* AllocateNode(const RecordLayout& layout) {
  const std::size_t bytes = NodeBytes(layout);
  if (platform::heap::MaxAvail() < bytes) return nullptr;
  void* block = platform::heap::Allocate(bytes);
  return block ? new (block) GoodsNode{nullptr, nullptr, nullptr} : nullptr;
}

GoodsRecord ConvertRecord(const GoodsNode& node, const RecordLayout& source,
                          const RecordLayout& target) {
  // Cleared first, as the conversion writes only target.Size bytes.
  GoodsRecord out{};
  ConvertRecord(node, source, target, out.Bytes);
  return out;
}

}  // namespace convert
