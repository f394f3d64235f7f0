#include "convert/block_writer.h"

#include <unistd.h>

#include <cerrno>

#include "platform/dos/errors.h"
#include "platform/runtime_error.h"

namespace convert {
namespace dos = platform::dos;
namespace {

// Writes bytes to fd; 0, or the run-time error it came to (a file that takes
// fewer bytes, for a full disk or a size limit, is a record written short;
// any other failure a write fault) with errno telling why.
int WriteAll(int fd, const std::uint8_t* data, std::size_t bytes) {
  for (std::size_t done = 0; done < bytes;) {
    const ssize_t n = write(fd, data + done, bytes - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || dos::IsOutOfRoom(errno)) {
      return platform::kErrorWriteShort;
    } else if (errno != EINTR) {
      return dos::kWriteFault;
    }
  }
  return 0;
}

void WriteBlocks(void* writer) {
  BlockWriter& w = *static_cast<BlockWriter*>(writer);
  std::unique_lock<std::mutex> held(w.Lock);
  for (;;) {
    w.Changed.wait(held, [&] { return w.Block != nullptr || w.Ending; });
    if (w.Block == nullptr) return;
    const std::uint8_t* block = w.Block;
    const std::size_t bytes = w.Bytes;
    held.unlock();
    const int failure = WriteAll(w.Fd, block, bytes);
    const int error = errno;
    held.lock();
    if (failure != 0 && w.Failure == 0) {
      w.Failure = failure;
      w.FailureErrno = error;
    }
    w.Block = nullptr;
    w.Changed.notify_all();
    if (w.Failure != 0) w.Ending = true;
  }
}

// Waits until the thread has written the block it holds; false, with the
// run-time error, when the writing failed.
bool WaitForBlock(BlockWriter& w) {
  std::unique_lock<std::mutex> held(w.Lock);
  w.Changed.wait(held, [&] { return w.Block == nullptr; });
  if (w.Failure == 0) return true;
  errno = w.FailureErrno;
  platform::RunError(w.Failure);
  return false;
}

}  // namespace

// Hands a full block over for writing; false once the writing has failed.
bool HandOver(BlockWriter& w, const std::uint8_t* block, std::size_t bytes) {
  if (!w.Thread.Running && !platform::StartWorker(w.Thread, WriteBlocks, &w)) {
    // No thread: the block is written here.
    const int failure = WriteAll(w.Fd, block, bytes);
    if (failure != 0) platform::RunError(failure);
    return failure == 0;
  }
  if (!WaitForBlock(w)) return false;
  std::lock_guard<std::mutex> held(w.Lock);
  w.Block = block;
  w.Bytes = bytes;
  w.Changed.notify_all();
  return true;
}

// Writes the last block after the ones handed over; the thread has ended.
void EndBlocks(BlockWriter& w, const std::uint8_t* last, std::size_t bytes) {
  bool written = true;
  if (w.Thread.Running) {
    written = WaitForBlock(w);
    {
      std::lock_guard<std::mutex> held(w.Lock);
      w.Ending = true;
      w.Changed.notify_all();
    }
    platform::JoinWorker(w.Thread);
  }
  if (!written || platform::RunErrorTrapped()) return;
  if (const int failure = WriteAll(w.Fd, last, bytes); failure != 0) platform::RunError(failure);
}

}  // namespace convert
