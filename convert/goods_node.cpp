#include "convert/goods_node.h"

#include <cstring>

#include "platform/heap.h"

namespace convert {
namespace {

GoodsNode marker{};

std::uint32_t LinkValue(const GoodsNode* link) {
  if (link == nullptr) return LinkNone;
  return link == &marker ? LinkMarker : LinkPresent;
}

void CopyText(const std::uint8_t* from, TextField source, std::uint8_t* to, TextField target) {
  SetText(to, target, GetText(from, source));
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

GoodsRecord ConvertRecord(const GoodsNode& node, const RecordLayout& source,
                          const RecordLayout& target) {
  GoodsRecord out{};
  const std::uint8_t* in = RecordOf(node);
  CopyText(in, source.Text1, out.Bytes, target.Text1);
  std::memcpy(out.Bytes + target.DataBlock, in + source.DataBlock, kDataBlockSize);
  CopyText(in, source.Text2, out.Bytes, target.Text2);
  CopyText(in, source.Text3, out.Bytes, target.Text3);
  SetLink(out.Bytes, target.ParentLink, LinkValue(node.Parent));
  SetLink(out.Bytes, target.NextLink, LinkValue(node.Next));
  SetLink(out.Bytes, target.ChildLink, LinkValue(node.Child));
  return out;
}

}  // namespace convert
