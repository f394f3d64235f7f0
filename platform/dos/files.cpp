#include "platform/dos/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <limits>

#include "platform/dos/errors.h"
#include "platform/dos/paths.h"
#include "platform/runtime_error.h"

namespace platform::dos {

constexpr std::size_t kBufferSize = 256 * 1024;

// The buffer is either reading (Data[0..Fill) came from the file at Start,
// the host position is Start + Fill) or writing (Data[0..Pos) is still to be
// written at Start, the host position is Start). The file's own position is
// Start + Pos in both.
struct FileBuffer {
  std::unique_ptr<char[]> Data{new char[kBufferSize]};  // never cleared: only read after a write
  std::int64_t Start = 0;
  std::size_t Pos = 0;
  std::size_t Fill = 0;
  bool Writing = false;
  bool LimitSignalIgnored = false;  // SIGXFSZ ignored since the file was attached
};

namespace {

// The buffers of closed files wait for the next files opened: a program has
// a few files open at a time, so a few buffers serve every open and none is
// allocated, cleared or given back to the system again.
constexpr int kSpareBuffers = 4;
FileBuffer* spare[kSpareBuffers];
int spares = 0;

FileBuffer* TakeBuffer() {
  if (spares == 0) return new FileBuffer();
  FileBuffer* buffer = spare[--spares];
  buffer->Start = 0;
  buffer->Pos = 0;
  buffer->Fill = 0;
  buffer->Writing = false;
  buffer->LimitSignalIgnored = false;
  return buffer;
}

}  // namespace

void FreeBuffer::operator()(FileBuffer* buffer) const {
  if (spares < kSpareBuffers) {
    spare[spares++] = buffer;
  } else {
    delete buffer;
  }
}

void OwnedFd::Reset(int fd) {
  if (Value >= 0) close(Value);
  Value = fd;
}

namespace {

constexpr mode_t kWriteBits = S_IWUSR | S_IWGRP | S_IWOTH;
constexpr std::int64_t kMaxOpenSize = std::int64_t{1} << 31;

// The file's buffer; nullptr (after the run-time error, when the file is
// not open) when the operation must do nothing: a file that is not open, or
// a run-time error noted while errors are trapped.
FileBuffer* BufferOf(File& f) {
  if (RunErrorTrapped()) return nullptr;
  if (!IsOpen(f) || !f.Buffer) {
    RunError(kFileNotOpen);
    return nullptr;
  }
  return f.Buffer.get();
}

// Writes at the host position; returns how many bytes the file took, fewer
// when the host refuses for want of room. Any other failure is a write fault.
std::size_t WriteOut(int fd, const char* data, std::size_t count) {
  std::size_t done = 0;
  while (done < count) {
    const ssize_t n = write(fd, data + done, count - done);
    if (n > 0) {
      done += static_cast<std::size_t>(n);
    } else if (n == 0 || IsOutOfRoom(errno)) {
      break;
    } else if (errno != EINTR) {
      RunError(kWriteFault);
      break;
    }
  }
  return done;
}

// Writes out what the writing buffer holds and empties it; returns how many
// of its bytes the file took (the rest is dropped).
std::size_t WriteBuffered(int fd, FileBuffer& b) {
  const std::size_t wrote = WriteOut(fd, b.Data.get(), b.Pos);
  b.Start += static_cast<std::int64_t>(wrote);
  b.Pos = 0;
  return wrote;
}

// Writes out what the buffer holds; what the file does not take was a
// record written short.
void FlushWrites(int fd, FileBuffer& b) {
  if (!b.Writing || b.Pos == 0) return;
  const std::size_t held = b.Pos;
  if (WriteBuffered(fd, b) < held) RunError(kErrorWriteShort);
}

void ToReading(int fd, FileBuffer& b) {
  if (!b.Writing) return;
  FlushWrites(fd, b);
  b.Writing = false;
  b.Fill = 0;
}

// At a file-size limit the host refuses a write and also raises SIGXFSZ,
// whose default ends the program; ignored, the refusal is a record written
// short. A file that is written ignores it from its first write on.
// A program that ignores it for good (IgnoreSizeLimitSignalForGood) sets
// it once.
bool limitSignalIgnoredForGood = false;

void IgnoreSizeLimitSignal() {
  if (!limitSignalIgnoredForGood) std::signal(SIGXFSZ, SIG_IGN);
}

void ToWriting(int fd, FileBuffer& b) {
  if (b.Writing) return;
  if (!b.LimitSignalIgnored) IgnoreSizeLimitSignal();
  b.LimitSignalIgnored = true;
  b.Start += static_cast<std::int64_t>(b.Pos);
  if (b.Pos != b.Fill && lseek(fd, b.Start, SEEK_SET) < 0) RunError(kWriteFault);
  b.Pos = 0;
  b.Fill = 0;
  b.Writing = true;
}

// Reads the next piece of the file into the buffer; false at the end.
bool Refill(int fd, FileBuffer& b) {
  b.Start += static_cast<std::int64_t>(b.Fill);
  b.Pos = 0;
  b.Fill = 0;
  for (;;) {
    const ssize_t n = read(fd, b.Data.get(), kBufferSize);
    if (n >= 0) {
      b.Fill = static_cast<std::size_t>(n);
      return n > 0;
    }
    if (errno != EINTR) {
      RunError(kReadFault);
      return false;
    }
  }
}

std::size_t ReadBytes(File& f, char* out, std::size_t count) {
  FileBuffer* buffer = BufferOf(f);
  if (buffer == nullptr) return 0;
  FileBuffer& b = *buffer;
  ToReading(f.Fd, b);
  std::size_t done = 0;
  while (done < count) {
    if (b.Pos == b.Fill && !Refill(f.Fd, b)) break;
    const std::size_t n = std::min(count - done, b.Fill - b.Pos);
    std::memcpy(out + done, b.Data.get() + b.Pos, n);
    b.Pos += n;
    done += n;
  }
  return done;
}

std::int64_t HostSize(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) RunError(kReadFault);
  return st.st_size;
}

// Takes over the descriptor as the file (nothing written yet).
void Attach(File& f, int fd, const std::string& hostPath, std::uint32_t recordSize) {
  f.Owned.Reset(fd);
  f.Fd = fd;
  f.RecordSize = std::max<std::uint32_t>(recordSize, 1);
  f.HostPath = hostPath;
  f.Buffer.reset(TakeBuffer());
  f.OpenedSize = -1;
}

// Opens host with flags without blocking on a pipe or device, and keeps it
// only when it is a regular file. Returns a DOS error number.
int OpenRegular(File& f, int dirFd, const std::string& host, int flags, std::uint32_t recordSize,
                struct stat& st) {
  const int fd = openat(dirFd, host.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return OpenError(errno);
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size >= kMaxOpenSize ||
      ((flags & O_ACCMODE) != O_RDONLY && (st.st_mode & kWriteBits) == 0)) {
    close(fd);
    return kAccessDenied;
  }
  // O_NONBLOCK stays: it only kept the open from waiting on a pipe or
  // device, and changes nothing for a regular file.
  Attach(f, fd, host, recordSize);
  f.OpenedSize = st.st_size;
  return kOk;
}

}  // namespace

void IgnoreSizeLimitSignalForGood() {
  std::signal(SIGXFSZ, SIG_IGN);
  limitSignalIgnoredForGood = true;
}

void AttachFile(File& f, int fd, const std::string& hostPath, std::uint32_t recordSize) {
  IgnoreSizeLimitSignal();  // it may be written other than through the file
  Attach(f, fd, hostPath, recordSize);
  f.Buffer->LimitSignalIgnored = true;
}

bool IsOpen(const File& f) { return f.Fd >= 0; }

int OpenExistingAt(File& f, int dirFd, const std::string& name, std::uint32_t recordSize,
                   struct stat& opened) {
  Close(f);
  if (fstatat(dirFd, name.c_str(), &opened, AT_SYMLINK_NOFOLLOW) != 0) return OpenError(errno);
  if (!S_ISREG(opened.st_mode) || (opened.st_mode & kWriteBits) == 0) return kAccessDenied;
  return OpenRegular(f, dirFd, name, O_RDWR | O_NOFOLLOW, recordSize, opened);
}

int OpenFoundAt(File& f, int dirFd, const std::string& name, std::uint32_t recordSize,
                struct stat& opened) {
  Close(f);
  return OpenRegular(f, dirFd, name, O_RDWR | O_NOFOLLOW, recordSize, opened);
}

void ReadRecord(File& f, void* record) {
  if (ReadBytes(f, static_cast<char*>(record), f.RecordSize) < f.RecordSize) {
    RunError(kErrorReadShort);
  }
}

void WriteRecord(File& f, const void* record) {
  if (WriteBlock(f, record, f.RecordSize) < f.RecordSize) RunError(kErrorWriteShort);
}

std::uint32_t ReadBlock(File& f, void* buffer, std::uint32_t count) {
  return static_cast<std::uint32_t>(ReadBytes(f, static_cast<char*>(buffer), count));
}

std::uint32_t WriteBlock(File& f, const void* buffer, std::uint32_t count) {
  FileBuffer* held = BufferOf(f);
  if (held == nullptr) return 0;
  FileBuffer& b = *held;
  f.OpenedSize = -1;
  ToWriting(f.Fd, b);
  const char* data = static_cast<const char*>(buffer);
  std::size_t reached = 0;   // bytes of this block already in the file
  std::size_t buffered = 0;  // bytes of this block waiting in the buffer
  while (reached + buffered < count) {
    if (b.Pos == kBufferSize) {
      const std::size_t earlier = kBufferSize - buffered;  // bytes of earlier writes
      const std::size_t wrote = WriteBuffered(f.Fd, b);
      if (wrote < kBufferSize) {
        return static_cast<std::uint32_t>(reached + (wrote > earlier ? wrote - earlier : 0));
      }
      reached += buffered;
      buffered = 0;
    }
    const std::size_t n = std::min(count - reached - buffered, kBufferSize - b.Pos);
    std::memcpy(b.Data.get() + b.Pos, data + reached + buffered, n);
    b.Pos += n;
    buffered += n;
  }
  return count;
}

bool FlushBlocks(File& f) {
  FileBuffer* buffer = BufferOf(f);
  if (buffer == nullptr) return false;
  FileBuffer& b = *buffer;
  if (!b.Writing) return true;
  const std::size_t held = b.Pos;
  return WriteBuffered(f.Fd, b) == held;
}

bool ReleaseBuffer(File& f) {
  if (!f.Buffer) return true;
  const bool whole = FlushBlocks(f);
  f.Buffer.reset();
  return whole;
}

std::int32_t FileSize(File& f) {
  const std::int64_t records = ByteSize(f) / f.RecordSize;
  return static_cast<std::int32_t>(
      std::min<std::int64_t>(records, std::numeric_limits<std::int32_t>::max()));
}

std::int64_t ByteSize(File& f) {
  FileBuffer* b = BufferOf(f);
  if (b == nullptr) return 0;
  if (f.OpenedSize >= 0 && !b->Writing) return f.OpenedSize;
  FlushWrites(f.Fd, *b);
  return HostSize(f.Fd);
}

void Rewind(File& f) {
  FileBuffer* buffer = BufferOf(f);
  if (buffer == nullptr) return;  // after a trapped run-time error
  FileBuffer& b = *buffer;
  ToReading(f.Fd, b);
  if (b.Start == 0) {
    b.Pos = 0;  // the start is still in the buffer
    return;
  }
  if (lseek(f.Fd, 0, SEEK_SET) < 0) RunError(kReadFault);
  b.Start = 0;
  b.Pos = 0;
  b.Fill = 0;
}

bool Eof(File& f) {
  FileBuffer* buffer = BufferOf(f);
  if (buffer == nullptr) return true;
  FileBuffer& b = *buffer;
  if (b.Writing) {
    FlushWrites(f.Fd, b);
    return b.Start >= HostSize(f.Fd);
  }
  return b.Pos == b.Fill && !Refill(f.Fd, b);
}

void Flush(File& f) {
  FileBuffer* b = BufferOf(f);
  if (b == nullptr) return;
  FlushWrites(f.Fd, *b);
  if (fsync(f.Fd) != 0 && errno != EINVAL) {
    RunError(IsOutOfRoom(errno) ? kErrorWriteShort : kWriteFault);
  }
}

void Close(File& f) {
  if (!IsOpen(f)) return;
  // After a trapped run-time error what is still buffered is dropped.
  if (f.Buffer && !RunErrorTrapped()) FlushWrites(f.Fd, *f.Buffer);
  const bool owned = f.Owned.Value >= 0;
  const int fd = f.Owned.Release();
  f = File();
  if (!owned) return;  // the descriptor's owner closes it
  if (close(fd) != 0 && errno != EINTR && !RunErrorTrapped()) {
    RunError(IsOutOfRoom(errno) ? kErrorWriteShort : kWriteFault);
  }
}

}  // namespace platform::dos
