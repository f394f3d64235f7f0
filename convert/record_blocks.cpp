/*
 * Hands out a file's records one by one from a block in memory and refills it when it runs out.
 * NextRecordOf moves Pos through the block; each refill sets Fill, by which At and Left then
 * advance. The block is one static buffer, so a returned record lasts until the next refill, and
 * two readers cannot take turns.
 */
#include "convert/record_blocks.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/dos/errors.h"
#include "platform/runtime_error.h"

namespace convert {
namespace dos = platform::dos;
namespace {

alignas(64) std::uint8_t blockData[RecordBlocks::kBytes];

// Reads the next block; false, with the run-time error, when a read fails.
bool ReadRecordBlock(RecordBlocks& in) {
  // Rounded down to whole records so that none straddles two blocks: 94-byte records give 2788 *
  // 94 = 262072 bytes.
  const auto want = static_cast<std::size_t>(std::min<std::int64_t>(
      in.Left, static_cast<std::int64_t>(RecordBlocks::kBytes / in.RecordSize * in.RecordSize)));
  if (in.At == 0) {
    in.Fill = dos::ReadBlock(*in.Input, blockData, static_cast<std::uint32_t>(want));
    return !platform::RunErrorTrapped();
  }
  while (in.Fill < want) {
    const ssize_t n = pread(in.Input->Fd, blockData + in.Fill, want - in.Fill,
                            static_cast<off_t>(in.At + static_cast<std::int64_t>(in.Fill)));
    if (n > 0) {
      in.Fill += static_cast<std::size_t>(n);
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      platform::RunError(dos::kReadFault);
      return false;
    }
  }
  return true;
}

}  // namespace

const std::uint8_t* NextRecordOf(RecordBlocks& in) {
  if (in.Pos + in.RecordSize > in.Fill) {
    // A part of a record is reported here, after the whole ones before it were handed out.
    if (in.Fill % in.RecordSize != 0) {
      platform::RunError(platform::kErrorReadShort);
      return nullptr;
    }
    if (platform::RunErrorTrapped() || in.Left <= 0) return nullptr;
    in.Pos = 0;
    in.Fill = 0;
    const bool read = ReadRecordBlock(in);
    in.At += static_cast<std::int64_t>(in.Fill);
    in.Left -= static_cast<std::int64_t>(in.Fill);
    if (!read) {
      in.Fill = 0;
      return nullptr;
    }
    if (in.Fill < in.RecordSize) {
      if (in.Fill > 0) platform::RunError(platform::kErrorReadShort);
      return nullptr;
    }
  }
  const std::uint8_t* record = blockData + in.Pos;
  in.Pos += in.RecordSize;
  return record;
}

}  // namespace convert
