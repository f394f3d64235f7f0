#pragma once
// The one writer of a file's records: a tree of nodes written in pre-order,
// each record converted by ConvertRecord into a block of records that goes
// to the file whole.
#include "convert/goods_node.h"
#include "convert/record_layout.h"
#include "platform/dos/files.h"

namespace convert {

// Writes node and everything after it in pre-order, converted from the
// source to the target layout, after what the file's buffer holds. A write
// that fails is the run-time error (101 for a file that takes fewer bytes,
// otherwise a write fault); nothing is written after it.
void WriteTree(platform::dos::File& out, const GoodsNode* node, const RecordLayout& source,
               const RecordLayout& target);

}  // namespace convert
