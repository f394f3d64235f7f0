#pragma once
// A file's records read in large blocks for the loader.
#include <cstddef>
#include <cstdint>

#include "platform/dos/files.h"

namespace convert {

// The input's records read in large blocks, each a whole number of
// records: the first through the input (whose buffer already holds the
// start of the file, and all of a small one), the later ones at offsets of
// their own, straight into the block.
struct RecordBlocks {
  static constexpr std::size_t kBytes = 256 * 1024;
  platform::dos::File* Input = nullptr;
  std::size_t RecordSize = 1;
  std::int64_t Left = 0;  // bytes of the whole records not read yet
  std::int64_t At = 0;    // the file offset of the next block
  std::size_t Pos = 0;
  std::size_t Fill = 0;
};

// The next record of the file; nullptr at its end (or the end of its whole
// records when it was sized). A part of a record at the end is a record
// read short, a failing read a read fault.
const std::uint8_t* NextRecordOf(RecordBlocks& in);

}  // namespace convert
