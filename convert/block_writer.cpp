#include "convert/block_writer.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/dos/errors.h"
#include "platform/runtime_error.h"

namespace convert {
namespace dos = platform::dos;
namespace {

// Converted records go to the file in blocks of 1 MiB, straight to its
// descriptor (its buffer stays empty): the file takes the same bytes in the
// same order as record by record, at a fraction of the calls and copies.
// A block ends where its bytes do, in the middle of a record (the rest of
// it starts the next block), so every write starts at a whole page of the
// file and the kernel can take it in large folios. The buffer is reused
// and never cleared: every slot is written whole by ConvertRecord.
constexpr std::size_t kBlockBytes = 1 << 20;
alignas(64) std::uint8_t block[kBlockBytes + kLargestRecord];

// Writes the bytes to fd; false, after the run-time error (a file that
// takes fewer bytes, for a full disk or a size limit, is a record written
// short; any other failure a write fault), when it could not.
bool WriteBlockTo(int fd, const std::uint8_t* data, std::size_t bytes) {
  for (std::size_t done = 0; done < bytes;) {
    const ssize_t n = write(fd, data + done, bytes - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || dos::IsOutOfRoom(errno)) {
      platform::RunError(platform::kErrorWriteShort);
      return false;
    } else if (errno != EINTR) {
      platform::RunError(dos::kWriteFault);
      return false;
    }
  }
  return true;
}

// ConvertRecord with the two layouts of a pair known when this is
// compiled, so every field is a fixed move.
template <RecordLayout Source, RecordLayout Target>
struct FixedPair {
  void operator()(const GoodsNode& node, std::uint8_t* slot) const {
    ConvertRecord(node, Source, Target, slot);
  }
};

// The walk reads each node once, and after it only nodes that follow it in
// pre-order: the next siblings still to come wait on a stack instead of
// being found again through the parents.
template <typename Convert>
void WriteTreeWith(dos::File& out, const GoodsNode* node, std::size_t size, Convert convert) {
  // What the file's buffer holds goes first; nothing is written after an
  // error.
  if (!dos::FlushBlocks(out)) platform::RunError(platform::kErrorWriteShort);
  if (platform::RunErrorTrapped()) return;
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
    if (fill < kBlockBytes) continue;
    if (!WriteBlockTo(out.Fd, block, kBlockBytes)) return;
    fill -= kBlockBytes;
    std::memcpy(block, block + kBlockBytes, fill);
  }
  WriteBlockTo(out.Fd, block, fill);
}

}  // namespace

void WriteTree(dos::File& out, const GoodsNode* node, const RecordLayout& source,
               const RecordLayout& target) {
  if (&source == &kLayout102 && &target == &kLayout103) {
    WriteTreeWith(out, node, target.Size, FixedPair<kLayout102, kLayout103>{});
  } else if (&source == &kLayout103 && &target == &kLayout104) {
    WriteTreeWith(out, node, target.Size, FixedPair<kLayout103, kLayout104>{});
  } else {
    WriteTreeWith(out, node, target.Size, [&](const GoodsNode& n, std::uint8_t* slot) {
      ConvertRecord(n, source, target, slot);
    });
  }
}

}  // namespace convert
