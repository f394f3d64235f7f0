#pragma once
// Blocks of bytes written to a file in turn: from the second block on, a
// thread of its own writes each one while the caller fills the next, into
// the other of two buffers. Run-time errors are raised on the caller's
// thread.
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

#include "platform/worker.h"

namespace convert {

// One file's writing: the caller sets Fd; the rest is shared with the thread.
struct BlockWriter {
  int Fd = -1;
  platform::Worker Thread;  // started with the second block
  std::mutex Lock;
  std::condition_variable Changed;
  const std::uint8_t* Block = nullptr;  // handed to the thread, not written yet
  std::size_t Bytes = 0;
  bool Ending = false;
  int Failure = 0;  // the run-time error the writing came to; nothing is written after it
  int FailureErrno = 0;
};

// Hands a full block over for writing; false once the writing has failed.
bool HandOver(BlockWriter& w, const std::uint8_t* block, std::size_t bytes);
// Writes the last block after the ones handed over; the thread has ended.
void EndBlocks(BlockWriter& w, const std::uint8_t* last, std::size_t bytes);

}  // namespace convert
